// The windows' saves where replacing a file is hard: an ACL and attributes that must stay,
// and FAT through FUSE, which can neither chmod nor chown.
#include "Dialogs.h"
#include "In_u.h"
#include "Main.h"
#include "ModalAnswerer.h"
#include "NativeFile.h"
#include "Out_U.h"
#include "Protection.h"
#include "Recorders.h"
#include "ResultFile.h"
#include "SkipReasons.h"
#include "TableBytes.h"
#include "WindowTestMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include "FatMount.h"
#endif

namespace {

// Checks that saving over an existing file replaces its contents while its protection stays, and
// that repeated saves work on a FAT mount. Each test gets fresh services and windows from init,
// queues file names in the chooser, then triggers the windows' own commands. The bytes on disk are
// compared with ones built separately, and the recorded message boxes must stay empty.
const std::vector<tcoder::TTransition> Triangle = {{1, 2, 5}, {2, 3, 3}, {3, 1, 1}};

// The marker for a failed open keeps a missing file from comparing equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TstSaveTargets : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tableSaveKeepsAclAndAttributes();
    void savesOverFilesOnFat();

private:
    std::unique_ptr<TestServices> ts;
    std::unique_ptr<TMain_form> main;
    std::unique_ptr<TIn_form> editor;
    // Belongs to the test object and not to init, so both tests share the folder and files of one
    // remain for the next.
    QTemporaryDir dir;

    // The triangle, loaded through the main window's own command.
    void loadTriangle();
    void saveTable(const QString& path);
};

void TstSaveTargets::init() {
    ts = std::make_unique<TestServices>();
    main = std::make_unique<TMain_form>(ts->services);
    editor = std::make_unique<TIn_form>(ts->services);
    // The main window gets a plain pointer; ownership stays with the fixture.
    main->setEditor(editor.get());
    main->show();
    QVERIFY(waitExposed(main.get()));
}

void TstSaveTargets::cleanup() {
    // The main window goes before the editor it points to, and the services go last because both
    // windows were built on them.
    main.reset();
    editor.reset();
    ts.reset();
}

void TstSaveTargets::loadTriangle() {
    const QString path = dir.filePath(QStringLiteral("triangle.prs"));
    QVERIFY(writeFile(path, tcoder::test::TableBytes(3, 3, Triangle)));
    ts->chooser.answers.push_back(path);
    named<QAction>(main.get(), "Loadfromfile1")->trigger();
}

void TstSaveTargets::saveTable(const QString& path) {
    // The answer has to be queued before the trigger, which runs the whole command.
    ts->chooser.answers.push_back(path);
    named<QAction>(main.get(), "Savetofile1")->trigger();
}

// A table file shared with one other user through an ACL stays shared when saved over.
void TstSaveTargets::tableSaveKeepsAclAndAttributes() {
    loadTriangle();
    const QString path = dir.filePath(QStringLiteral("shared.prs"));
    const tcoder::FsPath file = tcoder::ToFsPath(path);
    QVERIFY(writeFile(path, "an earlier table"));
    if (!tcoder::test::ShareWithAnotherUser(file))
        QSKIP("the test folder's file system holds no ACLs or user attributes");
    // Taken after sharing and before the save, so it holds the state the save must preserve.
    const QByteArray protection = tcoder::test::ProtectionOf(file);

    saveTable(path);
    QVERIFY(ts->boxes.calls.empty());
    QCOMPARE(readAll(path), tcoder::test::TableBytes(3, 3, Triangle));
    QCOMPARE(tcoder::test::ProtectionOf(file), protection);
    QVERIFY(tcoder::test::SetPermissions(file, tcoder::test::PermissionsToKeep().front()));
}

// A FAT stick: the second save of each window replaces the first, without a message.
void TstSaveTargets::savesOverFilesOnFat() {
#ifdef _WIN32
    QSKIP(tcoder::test::skip::NoFuseFat);
#else
    const tcoder::test::FatMount fat(tcoder::ToFsPath(dir.path()));
    if (!fat.cannot().empty())
        QSKIP(fat.cannot().c_str());
    const QString mount = QFile::decodeName(fat.path().c_str());
    const QString table = mount + QStringLiteral("/table.prs");
    const QString result = mount + QStringLiteral("/result.txt");

    loadTriangle();
    saveTable(table);
    // Different contents between the saves: without them, a second save that wrote nothing would
    // still pass the comparison.
    QVERIFY(writeFile(table, "an earlier table, longer than the new one"));
    saveTable(table);
    QCOMPARE(readAll(table), tcoder::test::TableBytes(3, 3, Triangle));

    TOut_form out(ts->services);
    // One answer for each of the two clicks below.
    ts->chooser.answers = {result, result};
    out.showCodes({"01", "00", "10"}, QStringLiteral("1,5"));
    auto* save = named<QPushButton>(&out, "BBSave");
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(QFile::exists(result));
    // Two codes and quality 0 replace three codes and 1,5, so the file shows which save it came
    // from.
    out.showCodes({"1", "0"}, QStringLiteral("0"));
    QTest::mouseClick(save, Qt::LeftButton);
    const QString reference = dir.filePath(QStringLiteral("reference.txt"));
    // The reference goes through the same writer, outside the mount, with its own recorder so that
    // its messages don't mix with the windows'.
    RecordingMessageBoxes quiet;
    BoxMessageSink sink(quiet, nullptr);
    QVERIFY(tcoder::WriteResultFile(reference, QStringLiteral("0"), {"1", "0"}, sink));
    QCOMPARE(readAll(result), readAll(reference));

    QVERIFY(ts->boxes.calls.empty());
    // Hidden and system entries are listed too, so a temporary file left behind by a save would
    // fail here.
    QCOMPARE(QDir(mount).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"result.txt", "table.prs"}));
#endif
}

WINDOW_TEST_MAIN(TstSaveTargets)
#include "tst_save_targets.moc"
