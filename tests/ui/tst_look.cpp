// The look of every window as it is drawn: captions and pictures inside their buttons with a
// margin, labels inside their boxes and clear of each other and of the controls, the faces the
// forms name, and the heavy title face.
#include "AllWindows.h"
#include "Look.h"
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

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
        const QVariant face = c->property("face");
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
        const QVariant name = l->property("picture");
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

QTEST_MAIN(TstLook)
#include "tst_look.moc"
