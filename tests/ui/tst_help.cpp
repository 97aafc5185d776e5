// The help window and pop-ups on the real help file, and F1 and the help buttons in every
// window reaching their context numbers.
#include "AllWindows.h"
#include "HelpViewer.h"
#include "Math_1.h"
#include "ModalAnswerer.h"
#include "WindowTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Runs the help viewer on the built help file and on small files written for the purpose, and
// checks which help request each window, box and button makes. Tests of the viewer show a topic,
// the contents or a pop-up and then read the text, title, place and buttons of the real widgets.
// Tests of F1 and the help buttons mostly put a recorder in the viewer's place and compare the
// context number, the kind of request and the place it names. A HelpKeyFilter installed on the
// application links the key to either of them.
QString builtHelpFile() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../../share/tcoder/Help/Help.hlp");
}

// Trimmed, so that white space around a topic does not get in the way of the checks that the text
// starts with its heading.
QString shownText(QTextBrowser* browser) {
    return browser->toPlainText().trimmed();
}

QRect availableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Returns 0 for rectangles that do not meet. Two squares of side 100 at (0, 0) and (60, 70) share
// 40 by 30 pixels, so the result is 1200. The width is widened before the multiplication so that
// the product is computed in 64 bits.
qint64 coveredArea(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// The pictures a browser's document shows, as loaded.
QList<QImage> picturesIn(QTextBrowser* browser) {
    // An inline picture is a text fragment with an image format that holds just a name, so the
    // name is looked up among the document's resources. A picture that could not be loaded still
    // adds an entry, a null QImage, and the caller has to test for that.
    QList<QImage> pictures;
    QTextDocument* doc = browser->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                pictures << doc->resource(QTextDocument::ImageResource,
                                          QUrl(f.toImageFormat().name()))
                                .value<QImage>();
        }
    return pictures;
}

} // namespace

class TstHelp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTopicOfContext_data();
    void showsTopicOfContext();
    void contentsAndLinks();
    void popupAtPosition();
    void textInTheFilesStyle();
    void popupFitsItsText_data();
    void popupFitsItsText();
    void windowGoesBackAndForth();
    void windowButtonsKeepTheKeyGuard();
    void windowBesideCaller_data();
    void windowBesideCaller();
    void windowPlacedByUserStays();
    void qualityExampleIsTheProgramsOwn();
    void missingFileSaidPlainly_data();
    void missingFileSaidPlainly();
    void helpNextToModalWindow();
    void f1InBoxesAndDialogs_data();
    void f1InBoxesAndDialogs();
    void f1InHelpWindowOpensContents();
    void f1ReachesContext_data();
    void f1ReachesContext();
    void helpButtonsOpenTopic_data();
    void helpButtonsOpenTopic();

private:
    // Filled by initTestCase(), which Qt Test runs before the data functions that build paths into
    // it. The directory and its files go away with the test object.
    QTemporaryDir fixtures_;
};

// Runs once before the tests. If it fails, Qt Test runs none of them, so a missing help file is
// reported once, with its path, and not by every test that reads it.
void TstHelp::initTestCase() {
    QVERIFY2(QFile::exists(builtHelpFile()), qPrintable(builtHelpFile()));
    // A help file whose only picture is far wider than any pop-up.
    QVERIFY(fixtures_.isValid());
    QFile help(fixtures_.filePath(QStringLiteral("Help.hlp")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    // The two comments mark where topic 5 begins and ends. The picture is named relative to the
    // help file, so it has to be saved in the same directory.
    help.write("<html><body><!-- topic 5 --><h2>Wide</h2><p>A picture:</p>"
               "<p><img src=\"wide.png\"></p><!-- /topic --></body></html>");
    help.close();
    QImage picture(900, 150, QImage::Format_RGB32);
    picture.fill(QColor(0x00, 0x88, 0xcc));
    QVERIFY(picture.save(fixtures_.filePath(QStringLiteral("wide.png"))));
}

void TstHelp::showsTopicOfContext_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("heading");
    QTest::newRow("0") << 0 << QStringLiteral("Ошибка в наборе данных");
    QTest::newRow("10") << 10 << QStringLiteral("Заставка");
    QTest::newRow("12") << 12 << QStringLiteral("Авторы");
    QTest::newRow("20") << 20 << QStringLiteral("Основное окно");
    QTest::newRow("22") << 22 << QStringLiteral("Работа с данными");
    QTest::newRow("41") << 41 << QStringLiteral("Вывод результатов");
    QTest::newRow("51") << 51 << QStringLiteral("Сообщения о работе с файлами");
    QTest::newRow("52") << 52 << QStringLiteral("Ошибка кодирования");
}

// The heading is looked for in two places, at the start of the text and in the window's title, and
// the current topic is the context number written as text.
void TstHelp::showsTopicOfContext() {
    QFETCH(int, context);
    QFETCH(QString, heading);
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    viewer.showTopic(nullptr, context);
    QVERIFY(viewer.window() && viewer.window()->isVisible());
    QCOMPARE(viewer.currentTopic(), QString::number(context));
    const QString text = shownText(viewer.browser());
    QVERIFY2(text.startsWith(heading), qPrintable(text.left(80)));
    QVERIFY(viewer.window()->windowTitle().contains(heading));
    // One topic, not the whole file.
    QVERIFY(!text.contains(QStringLiteral("Справка программы ТИМРА")));
}

void TstHelp::contentsAndLinks() {
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    viewer.showContents(nullptr);
    QVERIFY(shownText(viewer.browser()).startsWith(QStringLiteral("Справка программы ТИМРА")));
    // Emitting the browser's signal follows the link without having to find where it stands on the
    // screen. The fragment "#41" must lead to topic "41".
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("#41")));
    QCOMPARE(viewer.currentTopic(), QStringLiteral("41"));
    QVERIFY(clickChild(viewer.window(), QStringLiteral("HelpContents")));
    QCOMPARE(viewer.currentTopic(), QStringLiteral("contents"));
}

void TstHelp::popupAtPosition() {
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    QWidget host;
    host.show();
    viewer.showPopup(&host, 22, QPoint(100, 120));
    QFrame* popup = viewer.popup();
    QVERIFY(popup && popup->isVisible());
    // With enough room on the screen the frame's corner lies exactly at the point asked for, not
    // merely near it.
    QCOMPARE(popup->frameGeometry().topLeft(), QPoint(100, 120));
    auto* text = popup->findChild<QTextBrowser*>();
    QVERIFY(shownText(text).startsWith(QStringLiteral("Работа с данными")));
    // A pop-up is not the help window.
    QVERIFY(!viewer.window());
    popup->close();
}

// The help file's face and size for its body, in the window and the pop-up alike, whatever
// the system's own font.
void TstHelp::textInTheFilesStyle() {
    QTemporaryDir dir;
    QFile help(dir.filePath(QStringLiteral("Help.hlp")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    // A fixed-width face at 17 points is an unlikely system default, so finding it in the text
    // shows that the style came from the file.
    help.write("<html><head><style>body { font-family: \"DejaVu Sans Mono\"; font-size: 17pt; }"
               "</style></head><body><!-- topic 5 --><h2>Styled</h2><p>Body text</p>"
               "<!-- /topic --></body></html>");
    help.close();
    HelpViewer viewer;
    viewer.setHelpFile(help.fileName());
    QWidget host;
    host.show();
    viewer.showTopic(&host, 5);
    viewer.showPopup(&host, 5, QPoint(100, 120));
    QVERIFY(viewer.popup());
    for (QTextBrowser* text : {viewer.browser(), viewer.popup()->findChild<QTextBrowser*>()}) {
        // The last block is the paragraph after the heading. Its text is checked first, so that
        // the font below is known to be the body's and not the heading's.
        const QTextBlock body = text->document()->lastBlock();
        QCOMPARE(body.text(), QStringLiteral("Body text"));
        const QFont font = body.charFormat().font();
        // This is the family the text asks for, not the one the system found for it, so the check
        // does not depend on the font being installed.
        QCOMPARE(font.families().value(0), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(font.pointSizeF(), 17.0);
    }
    viewer.popup()->close();
}

// The rows pair long and short topics with and without a picture. Where "whole" is false the text
// must need scrolling. The last row takes the 900 pixel picture from the fixtures, which has to be
// scaled down for the pop-up to show everything.
void TstHelp::popupFitsItsText_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("whole"); // short enough to show without scrolling
    QTest::addColumn<bool>("picture");
    QTest::newRow("result window, with its picture") << builtHelpFile() << 41 << false << true;
    QTest::newRow("editor") << builtHelpFile() << 22 << false << false;
    QTest::newRow("short topic") << builtHelpFile() << 12 << true << false;
    QTest::newRow("short topic with a table") << builtHelpFile() << 10 << true << false;
    QTest::newRow("picture wider than the screen's pop-ups")
        << fixtures_.filePath(QStringLiteral("Help.hlp")) << 5 << true << true;
}

// Opens the pop-up over a small window and measures it. It must not scroll sideways, and its
// pictures must fit between the margins. A short topic must fill it without scrolling, and a long
// one must scroll while the pop-up stays on the screen.
void TstHelp::popupFitsItsText() {
    QFETCH(QString, file);
    QFETCH(int, context);
    QFETCH(bool, whole);
    QFETCH(bool, picture);
    HelpViewer viewer;
    viewer.setHelpFile(file);
    QWidget host;
    host.setGeometry(40, 40, 217, 385);
    host.show();
    viewer.showPopup(&host, context, host.mapToGlobal(QPoint(0, 0)));
    QFrame* popup = viewer.popup();
    QVERIFY(popup && waitExposed(popup));
    auto* text = popup->findChild<QTextBrowser*>();
    QTextDocument* doc = text->document();
    const qreal textHeight = doc->size().height(); // lays the whole text out

    QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
    const QList<QImage> pictures = picturesIn(text);
    QCOMPARE(!pictures.isEmpty(), picture);
    // The margin lies on both sides of the text: a viewport 400 wide with a margin of 4 leaves 392
    // for a picture.
    const qreal room = text->viewport()->width() - 2 * doc->documentMargin();
    for (const QImage& p : pictures) {
        QVERIFY(!p.isNull());
        // Compared in the units of the layout, not in pixels: on a screen with a pixel ratio of 2,
        // a picture 784 pixels wide takes up 392.
        QVERIFY2(
            p.deviceIndependentSize().width() <= room,
            qPrintable(QStringLiteral("%1 > %2").arg(p.deviceIndependentSize().width()).arg(room)));
    }
    if (whole) {
        QCOMPARE(text->verticalScrollBar()->maximum(), 0);
        // No more than a line's worth of empty paper below the text.
        QVERIFY2(text->viewport()->height() - textHeight < text->fontMetrics().height(),
                 qPrintable(QStringLiteral("%1 px for %2 px of text")
                                .arg(text->viewport()->height())
                                .arg(textHeight)));
    } else {
        // A maximum above zero means that part of the text lies outside the viewport and can be
        // scrolled to.
        QVERIFY(text->verticalScrollBar()->maximum() > 0);
        QVERIFY(availableArea().contains(popup->frameGeometry()));
    }
    popup->close();
}

// Visits three topics, then walks the table of steps with keys and buttons, checking after each
// step the topic, the title, the text and both arrows. The steps build on each other, so their
// order cannot be changed freely.
void TstHelp::windowGoesBackAndForth() {
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    QWidget host;
    host.setGeometry(20, 20, 200, 200);
    host.show();
    viewer.showTopic(&host, 20);
    QWidget* w = viewer.window();
    QVERIFY(waitActive(w));
    // The keys scroll the text at once.
    WAIT_VERIFY(QApplication::focusWidget() == viewer.browser());
    auto* back = named<QToolButton>(w, "HelpBack");
    auto* forward = named<QToolButton>(w, "HelpForward");
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("#22")));
    QVERIFY(clickChild(w, QStringLiteral("HelpContents")));

    // Visited: 20, 22, contents. Each step: how, then the topic, its title and which way
    // one can still go.
    enum How { AltLeft, AltRight, Back, Forward };
    struct Step {
        How how;
        const char* topic;
        // Kept apart from the heading because the contents page differs in the two: its title says
        // "Содержание" while its text starts with the program's help heading.
        const char* title;   // in the window's title
        const char* heading; // at the top of the text
        bool canBack;
        bool canForward;
    };
    const char* const contents = "Справка программы ТИМРА";
    // The walk starts at contents, the last of the three. Two steps back reach 20, where a third
    // changes nothing. Two steps forward reach contents again, where another changes nothing. The
    // last step stops at 22, so that one topic lies behind and one ahead for the check after the
    // loop.
    const Step steps[] = {
        {AltLeft, "22", "Работа с данными", "Работа с данными", true, true},
        {Back, "20", "Основное окно", "Основное окно", false, true},
        {Back, "20", "Основное окно", "Основное окно", false, true}, // nothing further back
        {AltRight, "22", "Работа с данными", "Работа с данными", true, true},
        {Forward, "contents", "Содержание", contents, true, false},
        {AltRight, "contents", "Содержание", contents, true, false},
        {AltLeft, "22", "Работа с данными", "Работа с данными", true, true},
    };
    for (const Step& s : steps) {
        switch (s.how) {
        case AltLeft:
            QTest::keyClick(viewer.browser(), Qt::Key_Left, Qt::AltModifier);
            break;
        case AltRight:
            QTest::keyClick(viewer.browser(), Qt::Key_Right, Qt::AltModifier);
            break;
        case Back:
            // On the first topic the arrow is disabled and the click is left out. The row then
            // checks that topic and arrows are as before.
            if (back->isEnabled())
                QTest::mouseClick(back, Qt::LeftButton);
            break;
        case Forward:
            // Needs no such check: the one row that uses it starts at 22, with contents still
            // ahead.
            QTest::mouseClick(forward, Qt::LeftButton);
            break;
        }
        QCOMPARE(viewer.currentTopic(), QString::fromLatin1(s.topic));
        QVERIFY2(w->windowTitle().contains(QString::fromUtf8(s.title)),
                 qPrintable(w->windowTitle()));
        QVERIFY(shownText(viewer.browser()).startsWith(QString::fromUtf8(s.heading)));
        QCOMPARE(back->isEnabled(), s.canBack);
        QCOMPARE(forward->isEnabled(), s.canForward);
    }

    // A new topic from the middle of the way replaces what lay ahead.
    viewer.showTopic(&host, 41);
    // The way was 20, 22, contents with 22 as the current topic. Topic 41 takes the place of
    // contents, so nothing lies ahead and one step back is 22.
    QCOMPARE(viewer.currentTopic(), QStringLiteral("41"));
    QVERIFY(!forward->isEnabled());
    QTest::keyClick(viewer.browser(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(viewer.currentTopic(), QStringLiteral("22"));

    // Esc closes the window, wherever the focus is in it.
    back->setFocus();
    // Sent to the arrow and not to the text, since the key must work from any control of the
    // window.
    QTest::keyClick(back, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

// Назад disables itself on the first topic and the toolkit moves the focus on: Space then
// presses nothing, as in every other window. (While a screen reader listens, the text takes
// the focus instead.)
void TstHelp::windowButtonsKeepTheKeyGuard() {
    HelpViewer help;
    help.setHelpFile(builtHelpFile());
    help.showTopic(nullptr, 20);
    QWidget* w = help.window();
    QVERIFY(waitFocusWindow(w));
    // Gives the back arrow something to return to. Without a second topic it would be disabled
    // before the first Space.
    QTest::mouseClick(named<QAbstractButton>(w, "HelpContents"), Qt::LeftButton);
    auto* back = named<QToolButton>(w, "HelpBack");
    // The focus arrives as if by the Tab key, and from there the first Space does press the arrow
    // and returns to topic 20.
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    QCOMPARE(help.currentTopic(), QStringLiteral("20"));
    QVERIFY(!back->isEnabled());
    QVERIFY(QApplication::focusWidget() != help.browser());
    // The focus is now wherever Qt moved it when the arrow was disabled. Had Space pressed the
    // contents button there, the topic would be "contents" and no longer 20.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(help.currentTopic(), QStringLiteral("20"));
}

void TstHelp::windowBesideCaller_data() {
    // The caller's frame on the screen, as fractions of the screen, so that the cases hold
    // on any screen size the platform gives.
    QTest::addColumn<QRectF>("caller");
    QTest::addColumn<bool>("beside"); // false: no place beside it is large enough
    // On an area of 1000 by 800 this gives a caller at (20, 40), 250 wide and 400 high, with 730
    // free to its right. The next row mirrors it and leaves 20 on the right and 730 on the left.
    QTest::newRow("room on the right") << QRectF(0.02, 0.05, 0.25, 0.5) << true;
    QTest::newRow("room on the left only") << QRectF(0.73, 0.05, 0.25, 0.5) << true;
    QTest::newRow("room below only") << QRectF(0.0, 0.0, 1.0, 0.15) << true;
    QTest::newRow("room above only") << QRectF(0.0, 0.85, 1.0, 0.15) << true;
    // Squeezed to fit there, it would read poorly: it overlaps the caller instead.
    QTest::newRow("narrow room on either side") << QRectF(0.3, 0.05, 0.27, 0.65) << false;
    QTest::newRow("no room anywhere") << QRectF(0.12, 0.06, 0.75, 0.87) << false;
}

// Places a caller by the row's fractions, asks for help from it and measures where the help window
// went. In every row the window must lie inside the available area and have its full size, or the
// area's size where that is smaller.
void TstHelp::windowBesideCaller() {
    QFETCH(QRectF, caller);
    QFETCH(bool, beside);
    const QRect area = availableArea();
    const QRect callerFrame(
        area.left() + int(caller.x() * area.width()), area.top() + int(caller.y() * area.height()),
        int(caller.width() * area.width()), int(caller.height() * area.height()));
    QWidget host;
    host.setGeometry(callerFrame);
    host.show();
    QVERIFY(waitExposed(&host));
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    viewer.showTopic(&host, 41);
    QWidget* w = viewer.window();
    QVERIFY(waitExposed(w));
    const QRect help = w->frameGeometry();
    // Read back from the window, not taken from callerFrame: setGeometry() places the area inside
    // the frame, and the platform may have the last word on the position.
    const QRect callerNow = host.frameGeometry();

    QVERIFY2(area.contains(help), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                 .arg(help.x())
                                                 .arg(help.y())
                                                 .arg(help.width())
                                                 .arg(help.height())));
    // At its full size, wherever it goes.
    QCOMPARE(w->size(), HelpViewer::WindowSize.boundedTo(area.size()));
    // Where there is room beside the caller, not even one pixel may overlap.
    if (beside) {
        QVERIFY(!help.intersects(callerNow));
    } else {
        // Nowhere on the screen would a window of that size cover less of the caller.
        qint64 least = coveredArea(help, callerNow);
        // Tries every position at which the whole frame stays on the screen. The -1 is there
        // because right() and bottom() name the last pixel inside: with an area from 0 to 999 and
        // a width of 400 the last x is 600, since 600 + 400 - 1 = 999.
        for (int x = area.left(); x + help.width() - 1 <= area.right(); ++x)
            for (int y = area.top(); y + help.height() - 1 <= area.bottom(); ++y)
                least = std::min(least, coveredArea(QRect(QPoint(x, y), help.size()), callerNow));
        // The search started from the cover actually reached, so "least" differs from it just when
        // some other position covers less.
        QCOMPARE(coveredArea(help, callerNow), least);
    }
}

// Asks for three topics in turn, moving the window between them. The place chosen by the user is
// kept while it leaves the caller uncovered, and given up once the window covers the caller.
void TstHelp::windowPlacedByUserStays() {
    const QRect area = availableArea();
    QWidget host;
    host.setGeometry(area.left() + 10, area.top() + 10, 200, 250);
    host.show();
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    viewer.showTopic(&host, 20);
    QWidget* w = viewer.window();
    QVERIFY(waitExposed(w));
    // Moved by the user to where it hides nothing: the next topic leaves it there.
    const QPoint chosen(area.left() + 10, host.frameGeometry().bottom() + 20);
    w->move(chosen);
    // A window system may carry out a move later than the call, so the test waits for the position
    // before it asks for the next topic.
    WAIT_VERIFY(w->pos() == chosen);
    viewer.showTopic(&host, 22);
    QCOMPARE(w->pos(), chosen);
    // Moved over the window asking: the next topic moves it beside that window again.
    w->move(host.pos());
    WAIT_VERIFY(w->frameGeometry().intersects(host.frameGeometry()));
    viewer.showTopic(&host, 41);
    QVERIFY(!w->frameGeometry().intersects(host.frameGeometry()));
}

// Encodes the example's table with the engine and looks for the resulting codes, sums and quality
// in the text of topic 41. If the engine's results or the help text change, the two no longer
// agree and this test fails.
void TstHelp::qualityExampleIsTheProgramsOwn() {
    // The worked example of the result window's topic, run through the engine.
    const std::vector<tcoder::TTransition> rows = {{1, 2, 5}, {2, 3, 3}, {3, 4, 1}};
    TestServices ts;
    setTable(ts.store, rows);
    // The rows lead from state 1 to state 4, so the store is told of four states, and the help
    // text lists four codes.
    ts.store.StateCount = 4;
    RecordingPresenter presenter;
    // If the hook below is not called, -1 ends up in the expected sentences, and they are not
    // found in the text.
    int64_t totalCost = -1;
    int64_t weightSum = -1;
    // The sums are copied at the moment the presenter is told to show the codes, not after
    // RunEncoding() has returned.
    presenter.onShowCodes = [&] {
        totalCost = ts.store.TotalCost;
        weightSum = ts.store.WeightSum;
    };
    tcoder::RunEncoding(ts.store, presenter, ",");

    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    viewer.showTopic(nullptr, 41);
    // Turns line breaks and runs of spaces into single spaces, so that the sentences are found
    // however the text is broken into lines.
    const QString text = shownText(viewer.browser()).simplified();
    QStringList table;
    for (const auto& r : rows)
        table << QStringLiteral("(%1, %2, %3)").arg(r.FromState).arg(r.ToState).arg(r.Weight);
    QStringList codes;
    for (const std::string& c : presenter.lines)
        codes << QString::fromStdString(c);
    // The table, the codes and the results are filled in from the run, giving for instance
    // "Таблица (1, 2, 5), (2, 3, 3), (3, 4, 1)". The summands 9 + 1 and 5 + 3 + 1 + 0 are written
    // out by hand, so a change to the rows needs a change here and in the help file too.
    for (const QString& said : {
             QStringLiteral("Таблица %1").arg(table.join(QStringLiteral(", "))),
             QStringLiteral("Коды состояний 1, 2, 3, 4: %1.").arg(codes.join(QStringLiteral(", "))),
             QStringLiteral("S = 9 + 1 = %1.").arg(totalCost),
             QStringLiteral("W = 5 + 3 + 1 + 0 = %1.").arg(weightSum),
             QStringLiteral("K = %1 / %2; программа показывает %3 ")
                 .arg(totalCost)
                 .arg(weightSum)
                 .arg(QString::fromStdString(presenter.quality)),
         })
        QVERIFY2(text.contains(said), qPrintable(said));
}

void TstHelp::missingFileSaidPlainly_data() {
    QTest::addColumn<bool>("popup");
    QTest::newRow("topic") << false;
    QTest::newRow("pop-up") << true;
}

// Without its file the viewer must still open what was asked for, window or pop-up, and put the
// message in place of the topic, with the full path it looked for. The last check makes sure that
// no modal box was opened to say so.
void TstHelp::missingFileSaidPlainly() {
    QFETCH(bool, popup);
    const QString missing = QStringLiteral("/no/such/place/Help/Help.hlp");
    HelpViewer viewer;
    viewer.setHelpFile(missing);
    QWidget host;
    host.show();
    QTextBrowser* browser = nullptr;
    if (popup) {
        viewer.showPopup(&host, 20, QPoint(10, 10));
        browser = viewer.popup()->findChild<QTextBrowser*>();
    } else {
        viewer.showTopic(&host, 20);
        browser = viewer.browser();
    }
    const QString text = shownText(browser);
    QVERIFY2(text.contains(QStringLiteral("Не найден файл справки")), qPrintable(text));
    QVERIFY(text.contains(missing));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Runs two nested modal dialogs, asks for help from the inner one and tries the help window's
// buttons twice: beside the inner dialog, and again after it has been deleted while the outer one
// is still running.
void TstHelp::helpNextToModalWindow() {
    // Help asked for from a box over a modal window, as a message box's Help button does.
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    QDialog outer;
    outer.setObjectName(QStringLiteral("Outer"));
    // The help window takes a click on its contents button, then on its back arrow.
    const auto answers = [&viewer] {
        // Returns true when contents opens and the back arrow then restores the earlier topic. The
        // changes of topic are the evidence that the clicks arrived. As topic 51 is current again
        // afterwards, the second call starts from the same state as the first.
        QWidget* w = viewer.window();
        if (!w || !w->isVisible())
            return false;
        const QString before = viewer.currentTopic();
        clickThroughWindow(named<QPushButton>(w, "HelpContents"));
        const bool tookContents = viewer.currentTopic() == QLatin1String("contents");
        clickThroughWindow(named<QToolButton>(w, "HelpBack"));
        return tookContents && viewer.currentTopic() == before;
    };
    bool answersBesideBox = false;
    bool answersAfterBox = false;
    // Each answerer is set up before the exec() it has to answer, and is given the object name of
    // its dialog, so that the outer and the inner one are told apart.
    ModalAnswerer onOuter(
        [&](QWidget* w) {
            auto* box = new QDialog(w);
            box->setObjectName(QStringLiteral("Box"));
            ModalAnswerer onBox(
                [&](QWidget* b) {
                    viewer.showTopic(b, 51);
                    answersBesideBox = answers();
                    // Ends box->exec() below, after the help window has been tried with both
                    // dialogs open.
                    static_cast<QDialog*>(b)->accept();
                },
                QStringLiteral("Box"));
            box->exec();
            // Deleted before the second try, not left to its parent, so that the help window
            // really has to do without the dialog it was opened from.
            delete box;
            answersAfterBox = answers();
            static_cast<QDialog*>(w)->accept();
        },
        QStringLiteral("Outer"));
    outer.exec();
    QVERIFY(onOuter.answered());
    QVERIFY(answersBesideBox);
    // The box has gone, and with it the owner the help window had joined; it stays open and
    // answers beside the window below.
    QVERIFY(answersAfterBox);
    // It never belonged to either window, so it moved with neither.
    QCOMPARE(viewer.window()->parentWidget(), nullptr);
}

// A box with context 0 has no topic of its own, and F1 takes the number of the window below it:
// 20, 22 or 41. The box with context 51 keeps that number, although its window alone would give
// 41. File dialogs carry no number, so theirs is the window's too.
void TstHelp::f1InBoxesAndDialogs_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("kind"); // "box" with buttons, or "file"
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("boxContext");
    QTest::addColumn<int>("context"); // the topic F1 opens in the help window
    QTest::newRow("exit question") << "Main_form"
                                   << "box" << (MbYes | MbNo) << 0 << 20;
    QTest::newRow("clear-all warning in the editor") << "In_form"
                                                     << "box" << (MbOk | MbCancel) << 0 << 22;
    QTest::newRow("file message, as its Help button") << "Out_form"
                                                      << "box" << (MbOk | MbHelp) << 51 << 51;
    QTest::newRow("file dialog of the main window") << "Main_form"
                                                    << "file" << 0 << 0 << 20;
    QTest::newRow("file dialog of the result window") << "Out_form"
                                                      << "file" << 0 << 0 << 41;
}

// In a box or file dialog F1 opens the help of the window it belongs to, in the help
// window; a box with Help opens the Help button's topic.
void TstHelp::f1InBoxesAndDialogs() {
    QFETCH(QString, window);
    QFETCH(QString, kind);
    QFETCH(int, buttons);
    QFETCH(int, boxContext);
    QFETCH(int, context);

    AllWindows all;
    HelpKeyFilter filter(all.ts.help);
    qApp->installEventFilter(&filter);
    QtMessageBoxes boxes(all.ts.help);
    QtFileChooser chooser;
    QDialog* w = all.byName(window);
    QVERIFY(all.open(w));
    bool open = false;
    ModalAnswerer answer([&](QWidget* modal) {
        QVERIFY(waitFocusWindow(modal));
        QWidget* focus = QApplication::focusWidget();
        // Key events go to the control with the focus. If that were still in the window below, the
        // test would press F1 there and could pass without the box taking part.
        QVERIFY(focus && focus->window() == modal);
        QTest::keyClick(focus, Qt::Key_F1);
        // Read before reject(), so it tells whether F1 left the dialog open.
        open = modal->isVisible();
        static_cast<QDialog*>(modal)->reject();
    });
    if (kind == QLatin1String("box"))
        boxes.show(w, QStringLiteral("Текст"), MsgIcon::Warning, buttons, boxContext);
    else
        chooser.saveFile(w, {QStringLiteral("sdPerStat"), QStringLiteral("Все|*"),
                             QStringLiteral("prs"), QDir::tempPath()});
    QVERIFY(answer.answered());
    QVERIFY(open);
    // A key that nobody accepts is passed on to the parent widgets, and a filter on the
    // application can see it each time. One press must still make a single request.
    QCOMPARE(all.ts.help.calls.size(), size_t(1));
    const HelpCall& call = all.ts.help.calls.front();
    QCOMPARE(call.kind, HelpCall::Topic);
    QCOMPARE(call.context, context);
}

void TstHelp::f1InHelpWindowOpensContents() {
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    // Built on the viewer itself, where the tests of the other windows use a recorder, because
    // here the change of topic is what counts.
    HelpKeyFilter filter(viewer);
    qApp->installEventFilter(&filter);
    QWidget host;
    host.show();
    viewer.showTopic(&host, 41);
    QVERIFY(waitFocusWindow(viewer.window()));
    QTest::keyClick(viewer.browser(), Qt::Key_F1);
    QCOMPARE(viewer.currentTopic(), QStringLiteral("contents"));
    QVERIFY(viewer.window()->isVisible());
}

// The editor and the result window answer F1 with a pop-up, the others with a topic in the help
// window. In one row, the editor's help button, the pop-up starts at the focused control and not
// at the window's corner.
void TstHelp::f1ReachesContext_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus"); // empty: the window itself
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("fromFocus"); // the pop-up's corner is the focused control's

    QTest::newRow("start window") << "Form2"
                                  << "" << false << 10 << false;
    QTest::newRow("authors window") << "F_Creators"
                                    << "" << false << 12 << false;
    QTest::newRow("main window") << "Main_form"
                                 << "BBInpDta" << false << 20 << false;
    QTest::newRow("editor") << "In_form"
                            << "SpinEdit1" << true << 22 << false;
    QTest::newRow("editor help button") << "In_form"
                                        << "bbHelp" << true << 22 << true;
    QTest::newRow("result window") << "Out_form"
                                   << "BBClose" << true << 41 << false;
    QTest::newRow("error window") << "Error_form"
                                  << "BBOkey" << false << 52 << false;
}

void TstHelp::f1ReachesContext() {
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(bool, popup);
    QFETCH(int, context);
    QFETCH(bool, fromFocus);

    AllWindows all;
    HelpKeyFilter filter(all.ts.help);
    qApp->installEventFilter(&filter);
    QWidget* w = all.byName(window);
    QVERIFY(w);
    QWidget* target = focus.isEmpty() ? w : w->findChild<QWidget*>(focus);
    QVERIFY(target);
    // Away from the screen's origin, so that a position left at (0, 0) in the request would not
    // match by chance.
    w->move(40, 50);
    w->show();
    QTest::keyClick(target, Qt::Key_F1);
    // F1 with Shift must ask for nothing. The check for exactly one call below covers both
    // presses.
    QTest::keyClick(target, Qt::Key_F1, Qt::ShiftModifier);
    w->hide();

    QCOMPARE(all.ts.help.calls.size(), size_t(1));
    const HelpCall& call = all.ts.help.calls.front();
    QCOMPARE(call.kind, popup ? HelpCall::Popup : HelpCall::Topic);
    QCOMPARE(call.context, context);
    if (popup) {
        // The position is in screen coordinates: the top left corner of the control for the
        // editor's help button, that of the window otherwise.
        QWidget* corner = fromFocus ? target : w;
        QCOMPARE(call.globalPos, corner->mapToGlobal(QPoint(0, 0)));
    }
}

void TstHelp::helpButtonsOpenTopic_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("context");
    QTest::newRow("result window") << "Out_form"
                                   << "SBHelp" << 41;
    QTest::newRow("error window") << "Error_form"
                                  << "SBHelp" << 52;
    QTest::newRow("editor") << "In_form"
                            << "bbHelp" << 22;
}

// A click on a help button opens the topic in the help window, also in the editor and the result
// window, where F1 gives a pop-up. The request must also name the window it came from.
void TstHelp::helpButtonsOpenTopic() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(int, context);
    AllWindows all;
    QWidget* w = all.byName(window);
    w->show();
    QVERIFY(clickChild(w, button));
    w->hide();
    QCOMPARE(all.ts.help.calls.size(), size_t(1));
    QCOMPARE(all.ts.help.calls.front().kind, HelpCall::Topic);
    QCOMPARE(all.ts.help.calls.front().context, context);
    QCOMPARE(all.ts.help.calls.front().from.data(), w);
}

WINDOW_TEST_MAIN(TstHelp)
#include "tst_help.moc"
