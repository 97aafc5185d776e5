// The recorded installation directory, read from where the system keeps it, and the help
// file the start window points at. On Linux the record is a system settings file in a
// temporary XDG config directory; on Windows a registry value below HKEY_LOCAL_MACHINE, which
// the test redirects to a scratch key of its own user.
#include "InstallDir.h"
#include "Program.h"
#include "Recorders.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

#ifdef Q_OS_WIN

// A value under HKEY_LOCAL_MACHINE\Software\ЖУВЕ\ТИМРА: the key below it, the value's name,
// type and bytes. An empty key: no record at all.
struct Record {
    QString key;
    QString name;
    DWORD type = REG_NONE;
    QByteArray data;
};

// The pointer leads into the string's own zero-terminated buffer, so it is valid only while s is
// alive and unchanged. The cast relies on wchar_t being 16 bits wide, as it is on Windows.
const wchar_t* wide(const QString& s) {
    return reinterpret_cast<const wchar_t*>(s.utf16());
}

Record text(const QString& value, DWORD type = REG_SZ, const QString& key = QStringLiteral("1.0"),
            const QString& name = QStringLiteral("InstallDir")) {
    // The byte count includes the terminating zero: "C:\Work" has 7 characters and gives 16 bytes,
    // and an empty string still gives 2.
    QByteArray data(reinterpret_cast<const char*>(value.utf16()), (value.size() + 1) * 2);
    // A multi-string value ends with a zero of its own after that of its last string, so "C:\a"
    // takes 10 bytes plus 2.
    if (type == REG_MULTI_SZ)
        data.append(2, '\0');
    return {key, name, type, data};
}

Record number(DWORD value) {
    return {QStringLiteral("1.0"), QStringLiteral("InstallDir"), REG_DWORD,
            QByteArray(reinterpret_cast<const char*>(&value), sizeof value)};
}

const QString Maker = QStringLiteral("Software\\ЖУВЕ");

// Opens the key for reading instead of creating it, since a create call would make the very key
// whose absence is being checked.
bool makerKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(Maker), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void writeRecord(const Record& record) {
    // The whole maker tree goes first, so nothing is left from the row before: a leftover 1.0 key
    // would give the "key missing" row, which writes 2.0, a directory to find. The result is
    // ignored because there may be nothing to delete yet.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, wide(Maker));
    if (record.key.isEmpty())
        return;
    HKEY key = nullptr;
    const QString path = Maker + QStringLiteral("\\ТИМРА\\") + record.key;
    // Creates the missing keys along the path as well, so the maker key need not exist beforehand.
    QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, nullptr, 0,
                             KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
             LSTATUS(ERROR_SUCCESS));
    QCOMPARE(RegSetValueExW(key, wide(record.name), 0, record.type,
                            reinterpret_cast<const BYTE*>(record.data.constData()),
                            DWORD(record.data.size())),
             LSTATUS(ERROR_SUCCESS));
    RegCloseKey(key);
}

#else

// The settings file's content; a null one: no file.
using Record = QByteArray;

// Not owned: it points at the temporary directory in main, which sets it before the tests run.
QTemporaryDir* configRoot = nullptr;

QString settingsPath() {
    return configRoot->filePath(QStringLiteral("ЖУВЕ/ТИМРА.conf"));
}

// Writes the settings file, or removes it for a null content. Each version gets its own
// time stamp so that the settings cache cannot mistake it for the one before.
void writeRecord(const Record& content) {
    // Counts the files written so far and is added as seconds to the current time. Two files
    // written within the same second are stamped at least one second apart.
    static int version = 0;
    // Removal comes before the null check, so a null content really leaves no file behind.
    QFile::remove(settingsPath());
    if (content.isNull())
        return;
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QFile f(settingsPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // The stamp is set on a second opening, after closing has flushed the content, because a later
    // write would move the modification time again. ReadWrite keeps the content, whereas WriteOnly
    // alone would truncate it.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(++version),
                          QFileDevice::FileModificationTime));
}

#endif

// Keeps the last path handed to setHelpFile, so a test can compare it once the window has been
// built.
class HelpFileRecorder : public RecordingHelpRequests {
public:
    void setHelpFile(const QString& path) override { file = path; }
    // The starting text is no path a row expects, so a window that never sets the help file fails
    // the comparison.
    QString file = QStringLiteral("(never set)");
};

} // namespace

// Lets test columns carry a Record inside a QVariant. It stands outside the unnamed namespace
// because the macro specialises a template of the global one.
Q_DECLARE_METATYPE(Record)

class TstInstallDir : public QObject {
    Q_OBJECT

private slots:
    void readsRecordedDirectory_data();
    void readsRecordedDirectory();
    void noRecordIsNeverCreated();
    void helpFileBelowDirectory_data();
    void helpFileBelowDirectory();
    void startUpPointsHelpThere_data();
    void startUpPointsHelpThere();
    void buildTreeSettingsFindHelp();
    void prefixOfItsOwnKeepsTheRecord_data();
    void prefixOfItsOwnKeepsTheRecord();
};

void TstInstallDir::readsRecordedDirectory_data() {
    QTest::addColumn<Record>("record");
    QTest::addColumn<QString>("expected");

#ifdef Q_OS_WIN
    QTest::newRow("value present")
        << text(QStringLiteral("C:\\Work")) << QStringLiteral("C:\\Work");
    QTest::newRow("non-ASCII") << text(QStringLiteral("C:\\ТИМРА")) << QStringLiteral("C:\\ТИМРА");
    // The percent name has to come back unexpanded, although the value's type would allow
    // expansion.
    QTest::newRow("expandable, as it stands")
        << text(QStringLiteral("%ProgramFiles%\\ТИМРА"), REG_EXPAND_SZ)
        << QStringLiteral("%ProgramFiles%\\ТИМРА");
    QTest::newRow("key missing") << text(QStringLiteral("C:\\x"), REG_SZ, QStringLiteral("2.0"))
                                 << QString();
    QTest::newRow("value missing")
        << text(QStringLiteral("C:\\x"), REG_SZ, QStringLiteral("1.0"), QStringLiteral("Other"))
        << QString();
    QTest::newRow("empty value") << text(QString()) << QString();
    QTest::newRow("a list") << text(QStringLiteral("C:\\a"), REG_MULTI_SZ) << QString();
    // The stored 5 must give an empty result, not the text "5" taken for a directory.
    QTest::newRow("a number") << number(5) << QString();
    QTest::newRow("no record") << Record() << QString();
#else
    QTest::newRow("value present")
        << Record("[1.0]\nInstallDir=/opt/tcoder share\n") << QStringLiteral("/opt/tcoder share");
    // In a settings file the quotes keep the comma inside one string. The "a list" row below has
    // the same comma unquoted, which reads as two items and has to give an empty result.
    QTest::newRow("quoted, with a comma")
        << Record("[1.0]\nInstallDir=\"/opt/a, b\"\n") << QStringLiteral("/opt/a, b");
    QTest::newRow("non-ASCII") << Record("[1.0]\nInstallDir=/opt/ТИМРА\n")
                               << QStringLiteral("/opt/ТИМРА");
    QTest::newRow("key missing") << Record("[2.0]\nInstallDir=/opt/x\n") << QString();
    QTest::newRow("value missing") << Record("[1.0]\nOther=/opt/x\n") << QString();
    QTest::newRow("empty value") << Record("[1.0]\nInstallDir=\n") << QString();
    QTest::newRow("a list") << Record("[1.0]\nInstallDir=/a, /b\n") << QString();
    // @Variant is the settings format's notation for a value that is not plain text. Such a value
    // must not be turned into a directory name.
    QTest::newRow("a number") << Record("[1.0]\nInstallDir=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
                              << QString();
    QTest::newRow("no file") << Record() << QString();
#endif
}

void TstInstallDir::readsRecordedDirectory() {
    QFETCH(Record, record);
    QFETCH(QString, expected);
    writeRecord(record);
    // QCOMPARE treats a null and an empty QString as equal, so the rows expecting QString() accept
    // either.
    QCOMPARE(ReadInstallDir(), expected);
}

// Reading has to come before the existence check, since the point is that the read itself leaves
// nothing behind. On Windows the check is made at the maker key, so a key created only part of the
// way down would be noticed too.
void TstInstallDir::noRecordIsNeverCreated() {
    writeRecord(Record());
    QCOMPARE(ReadInstallDir(), QString());
#ifdef Q_OS_WIN
    QVERIFY(!makerKeyExists());
#else
    QVERIFY(!QFile::exists(settingsPath()));
#endif
}

void TstInstallDir::helpFileBelowDirectory_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_WIN
    QTest::newRow("directory") << QStringLiteral("C:\\Work")
                               << QStringLiteral("C:\\Work\\Help\\Help.hlp");
    // The parts are joined without tidying: "C:\Work\" followed by "\Help\Help.hlp" keeps both
    // separators.
    QTest::newRow("trailing separator kept")
        << QStringLiteral("C:\\Work\\") << QStringLiteral("C:\\Work\\\\Help\\Help.hlp");
    QTest::newRow("empty") << QString() << QStringLiteral("\\Help\\Help.hlp");
#else
    QTest::newRow("directory") << QStringLiteral("/opt/tcoder")
                               << QStringLiteral("/opt/tcoder/Help/Help.hlp");
    QTest::newRow("trailing separator kept")
        << QStringLiteral("/opt/tcoder/") << QStringLiteral("/opt/tcoder//Help/Help.hlp");
    // With no directory the path starts at the file system root; it does not become empty or
    // relative.
    QTest::newRow("empty") << QString() << QStringLiteral("/Help/Help.hlp");
#endif
}

void TstInstallDir::helpFileBelowDirectory() {
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    QCOMPARE(HelpFileIn(dir), expected);
}

void TstInstallDir::startUpPointsHelpThere_data() {
    QTest::addColumn<Record>("record");
    QTest::addColumn<bool>("helpBeside");  // a help file beside the program
    QTest::addColumn<QString>("helpFile"); // "beside": that one
#ifdef Q_OS_WIN
    QTest::newRow("recorded") << text(QStringLiteral("C:\\Work")) << false
                              << QStringLiteral("C:\\Work\\Help\\Help.hlp");
    QTest::newRow("recorded, one beside too")
        << text(QStringLiteral("C:\\Work")) << true << QStringLiteral("C:\\Work\\Help\\Help.hlp");
    QTest::newRow("no record") << Record() << false << QStringLiteral("\\Help\\Help.hlp");
#else
    QTest::newRow("recorded") << Record("[1.0]\nInstallDir=/srv/course\n") << false
                              << QStringLiteral("/srv/course/Help/Help.hlp");
    QTest::newRow("recorded, one beside too") << Record("[1.0]\nInstallDir=/srv/course\n") << true
                                              << QStringLiteral("/srv/course/Help/Help.hlp");
    QTest::newRow("no record") << Record() << false << QStringLiteral("/Help/Help.hlp");
#endif
    // A copy unpacked rather than installed finds its help without a record.
    QTest::newRow("no record, one beside") << Record() << true << QStringLiteral("beside");
}

void TstInstallDir::startUpPointsHelpThere() {
    QFETCH(Record, record);
    QFETCH(bool, helpBeside);
    QFETCH(QString, helpFile);
    writeRecord(record);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Help");
    const QString beside = QDir::toNativeSeparators(folder + QStringLiteral("/Help.hlp"));
    if (helpBeside) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto cleanup = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    HelpFileRecorder help;
    findHelpFile(help);
    QCOMPARE(help.file, helpFile == QLatin1String("beside") ? beside : helpFile);
}

void TstInstallDir::buildTreeSettingsFindHelp() {
#ifdef Q_OS_WIN
    QSKIP("the build tree's record is a settings file of the Linux build");
#else
    // The settings file generated for running from the build tree, read the way the
    // program reads it, names the folder that holds the help file.
    QFile generated(QCoreApplication::applicationDirPath() +
                    QStringLiteral("/../../xdg/ЖУВЕ/ТИМРА.conf"));
    QVERIFY2(generated.open(QIODevice::ReadOnly), qPrintable(generated.fileName()));
    // Copied into the temporary folder because XDG_CONFIG_DIRS names that folder, not the build
    // tree's.
    writeRecord(generated.readAll());
    const QString dir = ReadInstallDir();
    // Checked first, because an empty directory would make the next line look for /Help/Help.hlp
    // at the file system root.
    QVERIFY(!dir.isEmpty());
    QVERIFY2(QFile::exists(HelpFileIn(dir)), qPrintable(HelpFileIn(dir)));
#endif
}

void TstInstallDir::prefixOfItsOwnKeepsTheRecord_data() {
    QTest::addColumn<Record>("system");
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_WIN
    QTest::newRow("the registry only") << Record() << QString();
#else
    QTest::newRow("only the prefix's") << Record() << QStringLiteral("/home/s/.local/share/tcoder");
    QTest::newRow("the system's first")
        << Record("[1.0]\nInstallDir=/usr/share/tcoder\n") << QStringLiteral("/usr/share/tcoder");
#endif
}

// An installation below a prefix of its own (cmake --install --prefix ~/.local, no root) has
// its settings file below that prefix, which the program reads where the system has none.
void TstInstallDir::prefixOfItsOwnKeepsTheRecord() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the record in the registry only");
#else
    QFETCH(Record, system);
    QFETCH(QString, expected);
    writeRecord(system);
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/" TCODER_PREFIX_SETTINGS "/ЖУВЕ");
    QVERIFY(QDir().mkpath(folder));
    QFile own(folder + QStringLiteral("/ТИМРА.conf"));
    // The file, then its folders as far as they are empty.
    const auto cleanup = qScopeGuard([&] {
        own.remove();
        QDir().rmpath(folder);
    });
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("[1.0]\nInstallDir=/home/s/.local/share/tcoder\n");
    own.close();
    QCOMPARE(ReadInstallDir(), expected);
#endif
}

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    // HKEY_LOCAL_MACHINE is this test's own scratch key while it runs: the machine's record,
    // if any, is neither read nor touched, and no administrator is needed.
    const std::wstring scratch = L"Software\\tcoder-test-" + std::to_wstring(GetCurrentProcessId());
    HKEY machine = nullptr;
    // Stops before any test if the key cannot be made or the redirection fails. writeRecord
    // deletes the maker tree below HKEY_LOCAL_MACHINE, so it must not run against the real one.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &machine, nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine) != ERROR_SUCCESS)
        return 2;
    QApplication app(argc, argv);
    TstInstallDir test;
    const int failed = QTest::qExec(&test, argc, argv);
    // Ends the redirection before the scratch key is closed and deleted. The result of qExec is
    // kept until then, so that the cleanup runs after failed tests too.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(machine);
    RegDeleteTreeW(HKEY_CURRENT_USER, scratch.c_str());
    return failed;
#else
    // Before anything reads settings: the system settings folder is fixed on first use.
    QTemporaryDir root;
    configRoot = &root;
    // Replaces the whole search list, so settings folders of the machine itself are not consulted.
    // The directory is removed when main returns, after the test and the application are gone.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root.path()));
    QApplication app(argc, argv);
    TstInstallDir test;
    return QTest::qExec(&test, argc, argv);
#endif
}

#include "tst_installdir.moc"
