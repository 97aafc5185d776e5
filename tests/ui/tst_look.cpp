// The look of every window as it is drawn: captions and pictures inside their buttons with a
// margin, labels inside their boxes and clear of each other and of the controls, the faces the
// forms name, and the heavy title face.
#include "AllWindows.h"
#include "CodeList.h"
#include "HelpViewer.h"
#include "Look.h"
#include "ModalAnswerer.h"
#include "Properties.h"
#include "WindowTestMain.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <map>

namespace {

// Free space kept between a caption or picture and the edge of its button, on each side.
constexpr int Margin = 2;

// Where a label's text is drawn, as the label aligns it in its box.
QRect textRect(const QLabel* l) {
    const QSize size = l->fontMetrics().size(0, l->text());
    return QStyle::alignedRect(l->layoutDirection(), l->alignment(), size, l->geometry());
}

QList<QLabel*> textLabels(QWidget* window) {
    QList<QLabel*> labels;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            labels << l;
    return labels;
}

} // namespace

class TstLook : public QObject {
    Q_OBJECT

private slots:
    void windows_data();
    void captionsAndPicturesFitButtons_data() { windows_data(); }
    void captionsAndPicturesFitButtons();
    void labelsFitAndKeepApart_data();
    void labelsFitAndKeepApart();
    void everyNamedFaceExists_data();
    void everyNamedFaceExists();
    void everyNamedPictureAtBothDensities_data() { windows_data(); }
    void everyNamedPictureAtBothDensities();
    void titleInHeavyFace();
    void uncodedMarkInItsOwnLine();
    // Last: it gives the whole program its look.
    void toolkitWindowsTakeTheWindowsFace_data();
    void toolkitWindowsTakeTheWindowsFace();
};

void TstLook::windows_data() {
    QTest::addColumn<QString>("window");
    for (const char* name :
         {"Form2", "Main_form", "In_form", "Out_form", "Error_form", "F_Creators"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstLook::captionsAndPicturesFitButtons() {
    QFETCH(QString, window);
    AllWindows all;
    QDialog* w = all.byName(window);
    w->show();
    QVERIFY(waitExposed(w));
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        const QString name = b->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue; // parts of the toolkit's own widgets
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        const QRect inside = b->rect().adjusted(frame, frame, -frame, -frame);
        const QSize text = b->text().isEmpty() ? QSize() : b->fontMetrics().size(0, b->text());
        const QSize icon = b->icon().isNull() ? QSize() : b->iconSize();
        QSize need;
        auto* tool = qobject_cast<QToolButton*>(b);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
            need = {std::max(text.width(), icon.width()), text.height() + icon.height()};
        } else {
            const int gap = text.isValid() && icon.isValid() ? 4 : 0; // the style's own gap
            need = {text.width() + gap + icon.width(), std::max(text.height(), icon.height())};
        }
        need += QSize(2 * Margin, 2 * Margin);
        QVERIFY2(need.width() <= inside.width() && need.height() <= inside.height(),
                 qPrintable(QStringLiteral("%1 needs %2x%3 of %4x%5")
                                .arg(name)
                                .arg(need.width())
                                .arg(need.height())
                                .arg(inside.width())
                                .arg(inside.height())));
    }
}

void TstLook::labelsFitAndKeepApart_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("apart");         // pixels between the texts of two labels on one line
    QTest::newRow("Form2") << "Form2" << 0; // the circled times sign stands by its word
    QTest::newRow("Main_form") << "Main_form" << 6;
    QTest::newRow("In_form") << "In_form" << 6;
    QTest::newRow("Out_form") << "Out_form" << 6;
}

void TstLook::labelsFitAndKeepApart() {
    QFETCH(QString, window);
    QFETCH(int, apart);
    AllWindows all;
    QDialog* w = all.byName(window);
    const QList<QLabel*> labels = textLabels(w);
    QVERIFY(!labels.isEmpty());
    for (QLabel* l : labels) {
        const QRect text = textRect(l);
        QVERIFY2(l->geometry().contains(text), qPrintable(l->objectName()));
        for (QLabel* other : labels) {
            if (other == l)
                continue;
            const QRect spaced = text.adjusted(-apart, 0, apart, 0);
            QVERIFY2(!spaced.intersects(textRect(other)),
                     qPrintable(l->objectName() + QStringLiteral(" and ") + other->objectName()));
        }
        // Clear of the controls by a few pixels: a caption never touches a field or the grid.
        for (QWidget* control : w->findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(control) || control->parentWidget() != l->parentWidget() ||
                control->isWindow())
                continue;
            QVERIFY2(!text.adjusted(-4, -1, 4, 1).intersects(control->geometry()),
                     qPrintable(l->objectName() + QStringLiteral(" and ") + control->objectName()));
        }
    }
}

void TstLook::everyNamedFaceExists_data() {
    QTest::addColumn<QString>("window");
    // The authors window shows pictures only.
    for (const char* name : {"Form2", "Main_form", "In_form", "Out_form", "Error_form"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstLook::everyNamedFaceExists() {
    QFETCH(QString, window);
    AllWindows all;
    QDialog* w = all.byName(window);
    QList<QWidget*> widgets{w};
    widgets += w->findChildren<QWidget*>();
    int named = 0;
    for (QWidget* c : widgets) {
        const QVariant face = c->property(prop::Face);
        if (!face.isValid())
            continue;
        ++named;
        const QFont f = look::font(face.toString());
        QVERIFY2(f.pixelSize() > 0,
                 qPrintable(c->objectName() + QStringLiteral(": ") + face.toString()));
        QCOMPARE(c->font().pixelSize(), f.pixelSize());
    }
    QVERIFY(named > 0);
}

void TstLook::everyNamedPictureAtBothDensities() {
    QFETCH(QString, window);
    AllWindows all;
    QDialog* w = all.byName(window);
    int named = 0;
    for (QLabel* l : w->findChildren<QLabel*>()) {
        const QVariant name = l->property(prop::Picture);
        if (!name.isValid())
            continue;
        ++named;
        const QString what = l->objectName() + QStringLiteral(": ") + name.toString();
        QVERIFY2(!l->pixmap().isNull(), qPrintable(what));
        const QPixmap plain = look::picture(name.toString(), 1);
        const QPixmap sharp = look::picture(name.toString(), 2);
        QVERIFY2(!plain.isNull() && !sharp.isNull(), qPrintable(what));
        QCOMPARE(plain.devicePixelRatio(), 1.0);
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QCOMPARE(sharp.size(), plain.size() * 2);
    }
    QVERIFY(named > 0);
}

void TstLook::titleInHeavyFace() {
    AllWindows all;
    auto* title = all.start.findChild<QLabel*>(QStringLiteral("Label4"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("ТИМРА"));
    const QFontInfo shown(title->font());
    QCOMPARE(shown.weight(), int(QFont::Black));
    for (const QChar c : title->text())
        QVERIFY(title->fontMetrics().inFont(c));
}

// A state without a code shows as a mark a student sees at once: in the warning colour, inside
// its own line, clear of the codes above and below it.
void TstLook::uncodedMarkInItsOwnLine() {
    AllWindows all;
    all.out.showCodes({QStringLiteral("0001"), QStringLiteral("____"), QStringLiteral("1111")},
                      QStringLiteral("1"));
    all.out.show();
    QVERIFY(waitExposed(&all.out));
    auto* list = all.out.findChild<CodeList*>(QStringLiteral("Memo1"));
    QVERIFY(list);
    const QImage shot = list->viewport()->grab().toImage();
    const QColor mark = list->palette().color(QPalette::BrightText);
    const QColor paper = list->palette().color(QPalette::Base);
    // The rows each line's box spans, and the rows holding ink of the mark's colour or of
    // any other colour.
    auto lineRows = [&](int line) {
        QTextCursor c(list->document()->findBlockByNumber(line));
        const QRect r = list->cursorRect(c);
        return std::pair{r.top(), r.bottom()};
    };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               60;
    };
    QList<int> markRows, otherInk;
    for (int y = 0; y < shot.height(); ++y) {
        bool marked = false, inked = false;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (near(c, mark))
                marked = true;
            else if (!near(c, paper))
                inked = true;
        }
        if (marked)
            markRows << y;
        if (inked)
            otherInk << y;
    }
    QVERIFY(markRows.size() >= 2); // thicker than a hairline
    const auto [top, bottom] = lineRows(1);
    QVERIFY2(markRows.front() >= top && markRows.back() <= bottom,
             qPrintable(QStringLiteral("mark %1..%2, line %3..%4")
                            .arg(markRows.front())
                            .arg(markRows.back())
                            .arg(top)
                            .arg(bottom)));
    // A few pixels of paper between the mark and the digits above and below it.
    int above = -1, below = shot.height();
    for (int y : otherInk) {
        if (y < markRows.front())
            above = std::max(above, y);
        if (y > markRows.back())
            below = std::min(below, y);
    }
    QVERIFY2(markRows.front() - above > 3 && below - markRows.back() > 3,
             qPrintable(QStringLiteral("digits end at %1, mark %2..%3, digits start at %4")
                            .arg(above)
                            .arg(markRows.front())
                            .arg(markRows.back())
                            .arg(below)));
    // One dash for every place of the code.
    QCOMPARE(list->dashes(1).size(), 4);
    QVERIFY(list->dashes(0).isEmpty());
    QCOMPARE(all.out.codeLines(), QStringList({"0001", "____", "1111"}));
}

// The toolkit's own boxes, menus and dialogs, and the help window's buttons, draw in the
// windows' face and size, not in whatever the system would lend them.
void TstLook::toolkitWindowsTakeTheWindowsFace_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"message box", "menu", "file dialog", "help window's button"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TstLook::toolkitWindowsTakeTheWindowsFace() {
    QFETCH(QString, kind);
    look::prepareLook();
    QMessageBox box;
    QMenu menu;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    HelpViewer help; // without a help file: its buttons are there all the same
    help.showTopic(nullptr, 20);
    QWidget* helpButton = help.window()->findChild<QPushButton*>(QStringLiteral("HelpContents"));
    QVERIFY(helpButton);
    const std::map<QString, QWidget*> widgets{{QStringLiteral("message box"), &box},
                                              {QStringLiteral("menu"), &menu},
                                              {QStringLiteral("file dialog"), &dialog},
                                              {QStringLiteral("help window's button"), helpButton}};
    const QFont shown = widgets.at(kind)->font();
    QCOMPARE(shown.families(), look::defaultFont().families());
    QCOMPARE(shown.pixelSize(), look::defaultFont().pixelSize());
    help.window()->close();
}

WINDOW_TEST_MAIN(TstLook)

#include "tst_look.moc"
