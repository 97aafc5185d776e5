// The recorded installation directory, read from a system settings file in a temporary
// XDG config directory, and the help file the start window points at.
#include "InstallDir.h"
#include "Intro.h"
#include "Recorders.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir* configRoot = nullptr;

QString settingsPath() {
    return configRoot->filePath(QStringLiteral("ЖУВЕ/ТИМРА.conf"));
}

// Writes the settings file, or removes it for a null content. Each version gets its own
// time stamp so that the settings cache cannot mistake it for the one before.
void writeSettings(const QByteArray& content) {
    static int version = 0;
    QFile::remove(settingsPath());
    if (content.isNull())
        return;
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QFile f(settingsPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(++version),
                          QFileDevice::FileModificationTime));
}

class HelpFileRecorder : public RecordingHelpRequests {
public:
    void setHelpFile(const QString& path) override { file = path; }
    QString file = QStringLiteral("(never set)");
};

} // namespace

class TstInstallDir : public QObject {
    Q_OBJECT

private slots:
    void readsRecordedDirectory_data();
    void readsRecordedDirectory();
    void noRecordIsNeverCreated();
    void helpFileBelowDirectory_data();
    void helpFileBelowDirectory();
    void startWindowPointsHelpThere_data();
    void startWindowPointsHelpThere();
    void buildTreeSettingsFindHelp();
};

void TstInstallDir::readsRecordedDirectory_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("value present") << QByteArray("[1.0]\nInstallDir=/opt/tcoder share\n")
                                   << QStringLiteral("/opt/tcoder share");
    QTest::newRow("quoted, with a comma")
        << QByteArray("[1.0]\nInstallDir=\"/opt/a, b\"\n") << QStringLiteral("/opt/a, b");
    QTest::newRow("non-ASCII") << QByteArray("[1.0]\nInstallDir=/opt/ТИМРА\n")
                               << QStringLiteral("/opt/ТИМРА");
    QTest::newRow("key missing") << QByteArray("[2.0]\nInstallDir=/opt/x\n") << QString();
    QTest::newRow("value missing") << QByteArray("[1.0]\nOther=/opt/x\n") << QString();
    QTest::newRow("empty value") << QByteArray("[1.0]\nInstallDir=\n") << QString();
    QTest::newRow("a list") << QByteArray("[1.0]\nInstallDir=/a, /b\n") << QString();
    QTest::newRow("a number") << QByteArray(
                                     "[1.0]\nInstallDir=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
                              << QString();
    QTest::newRow("no file") << QByteArray() << QString();
}

void TstInstallDir::readsRecordedDirectory() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    writeSettings(content);
    QCOMPARE(ReadInstallDir(), expected);
}

void TstInstallDir::noRecordIsNeverCreated() {
    writeSettings(QByteArray());
    QCOMPARE(ReadInstallDir(), QString());
    QVERIFY(!QFile::exists(settingsPath()));
}

void TstInstallDir::helpFileBelowDirectory_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("directory") << QStringLiteral("/opt/tcoder")
                               << QDir::toNativeSeparators(
                                      QStringLiteral("/opt/tcoder/Help/Help.hlp"));
    QTest::newRow("trailing separator kept")
        << QStringLiteral("/opt/tcoder/")
        << QStringLiteral("/opt/tcoder/") +
               QDir::toNativeSeparators(QStringLiteral("/Help/Help.hlp"));
    QTest::newRow("empty") << QString()
                           << QDir::toNativeSeparators(QStringLiteral("/Help/Help.hlp"));
}

void TstInstallDir::helpFileBelowDirectory() {
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    QCOMPARE(HelpFileIn(dir), expected);
}

void TstInstallDir::startWindowPointsHelpThere_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("helpFile");
    QTest::newRow("recorded") << QByteArray("[1.0]\nInstallDir=/srv/course\n")
                              << QStringLiteral("/srv/course/Help/Help.hlp");
    QTest::newRow("no record") << QByteArray() << QStringLiteral("/Help/Help.hlp");
}

void TstInstallDir::startWindowPointsHelpThere() {
    QFETCH(QByteArray, content);
    QFETCH(QString, helpFile);
    writeSettings(content);
    TestServices ts;
    HelpFileRecorder help;
    Services services{ts.store, ts.boxes, ts.chooser, help, QStringLiteral(",")};
    TForm2 start(services);
    QCOMPARE(help.file, helpFile);
}

void TstInstallDir::buildTreeSettingsFindHelp() {
    // The settings file generated for running from the build tree, read the way the
    // program reads it, names the folder that holds the help file.
    QFile generated(QCoreApplication::applicationDirPath() +
                    QStringLiteral("/../../xdg/ЖУВЕ/ТИМРА.conf"));
    QVERIFY2(generated.open(QIODevice::ReadOnly), qPrintable(generated.fileName()));
    writeSettings(generated.readAll());
    const QString dir = ReadInstallDir();
    QVERIFY(!dir.isEmpty());
    QVERIFY2(QFile::exists(HelpFileIn(dir)), qPrintable(HelpFileIn(dir)));
}

int main(int argc, char** argv) {
    // Before anything reads settings: the system settings folder is fixed on first use.
    QTemporaryDir root;
    configRoot = &root;
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root.path()));
    QApplication app(argc, argv);
    TstInstallDir test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installdir.moc"
