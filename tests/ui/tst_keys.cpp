// The keyboard in every window, driven with real key presses: Enter presses the focused
// button, or the window's default button when the focus is on no button; Esc closes no
// window; where a window opens with the focus; the spin edits' steps.
#include "AllWindows.h"
#include "ModalAnswerer.h"
#include "SpinEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

// Counts the clicks of every button of the window.
struct ClickCounter {
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;

    explicit ClickCounter(QWidget* window) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            spies[b->objectName()] = std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked);
    }
    QStringList clicked() const {
        QStringList names;
        for (const auto& [name, spy] : spies)
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << name;
        return names;
    }
};

} // namespace

class TstKeys : public QObject {
    Q_OBJECT

private slots:
    void enterPresses_data();
    void enterPresses();
    void escapeClosesNothing_data();
    void escapeClosesNothing();
    void firstFocusOnEveryShowing_data();
    void firstFocusOnEveryShowing();
    void mainWindowHasNoDefaultButton();
    void spinEditSteps_data();
    void spinEditSteps();
};

void TstKeys::enterPresses_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("pressed"); // empty: no button

    const struct {
        const char* window;
        const char* focus;
        const char* pressed;
    } rows[] = {
        // Every button that can take the focus presses itself.
        {"Main_form", "BBInpDta", "BBInpDta"},
        {"Main_form", "BBCalculate", "BBCalculate"},
        {"In_form", "Prev", "Prev"},
        {"In_form", "BBAdd", "BBAdd"},
        {"In_form", "BBDel", "BBDel"},
        {"In_form", "Next", "Next"},
        {"In_form", "OK", "OK"},
        {"In_form", "Cancel", "Cancel"},
        {"In_form", "BBClAll", "BBClAll"},
        {"In_form", "bbHelp", "bbHelp"},
        {"Out_form", "BBClose", "BBClose"},
        {"Out_form", "BBSave", "BBSave"},
        {"Error_form", "BBOkey", "BBOkey"},
        {"Error_form", "BBSavErr", "BBSavErr"},
        // Elsewhere the default button, where the window has one.
        {"Main_form", "Memo1", ""},
        {"Main_form", "Edit2", ""},
        {"In_form", "SpinEdit2", "OK"},
        {"In_form", "SGData", "OK"},
        {"In_form", "EdSTR", "OK"},
        {"Out_form", "Memo1", ""},
        {"Out_form", "K1", ""},
        {"Error_form", "Memo1", "BBOkey"},
    };
    for (const auto& r : rows)
        QTest::addRow("%s %s", r.window, r.focus)
            << QString::fromLatin1(r.window) << QString::fromLatin1(r.focus)
            << QString::fromLatin1(r.pressed);
}

void TstKeys::enterPresses() {
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(QString, pressed);

    AllWindows all;
    QDialog* w = all.byName(window);
    QVERIFY(all.open(w));
    if (w == &all.editor) // the middle row, so that both Prev and Next are enabled
        all.editor.findChild<QPushButton*>(QStringLiteral("Prev"))->click();
    QWidget* target = w->findChild<QWidget*>(focus);
    QVERIFY(target && target->isEnabled());
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    const bool keepsOpen =
        pressed.isEmpty() || !QStringList{"OK", "Cancel", "BBClose", "BBOkey"}.contains(pressed);

    ClickCounter counter(w);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(counter.clicked(), pressed.isEmpty() ? QStringList() : QStringList{pressed});
    QCOMPARE(w->isVisible(), keepsOpen);
    w->hide();
}

void TstKeys::escapeClosesNothing_data() {
    QTest::addColumn<QString>("window");
    for (const char* name :
         {"Form2", "Main_form", "In_form", "Out_form", "Error_form", "F_Creators"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstKeys::escapeClosesNothing() {
    QFETCH(QString, window);
    AllWindows all;
    QDialog* w = all.byName(window);
    QVERIFY(all.open(w));
    QSignalSpy finished(w, &QDialog::finished);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QVERIFY(finished.isEmpty());
    w->hide();
}

void TstKeys::firstFocusOnEveryShowing_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("elsewhere");
    QTest::newRow("result window") << "Out_form"
                                   << "BBClose"
                                   << "Memo1";
    QTest::newRow("error window") << "Error_form"
                                  << "BBOkey"
                                  << "BBSavErr";
}

void TstKeys::firstFocusOnEveryShowing() {
    QFETCH(QString, window);
    QFETCH(QString, first);
    QFETCH(QString, elsewhere);
    AllWindows all;
    QDialog* w = all.byName(window);
    // Shown from the main window, closed back to it, and shown again.
    QVERIFY(all.open(&all.main));
    for (int showing = 0; showing < 2; ++showing) {
        QVERIFY(all.open(w));
        QCOMPARE(QApplication::focusWidget()->objectName(), first);
        w->findChild<QWidget*>(elsewhere)->setFocus();
        w->hide();
        QVERIFY(all.open(&all.main));
    }
    // Space acts at once on the first control.
    QVERIFY(all.open(w));
    ClickCounter counter(w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(counter.clicked(), QStringList{first});
}

void TstKeys::mainWindowHasNoDefaultButton() {
    AllWindows all;
    QVERIFY(all.open(&all.main));
    all.main.findChild<QWidget*>(QStringLiteral("Memo1"))->setFocus();
    for (QPushButton* b : all.main.findChildren<QPushButton*>())
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
    // The editor's and the error window's OK stay the default wherever the focus is.
    QVERIFY(all.open(&all.editor));
    all.editor.findChild<QWidget*>(QStringLiteral("BBAdd"))->setFocus();
    for (QPushButton* b : all.editor.findChildren<QPushButton*>())
        QCOMPARE(b->isDefault(), b->objectName() == QLatin1String("OK"));
}

void TstKeys::spinEditSteps_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("Up") << int(Qt::Key_Up) << 6;
    QTest::newRow("Down") << int(Qt::Key_Down) << 4;
    QTest::newRow("PgUp does nothing") << int(Qt::Key_PageUp) << 5;
    QTest::newRow("PgDn does nothing") << int(Qt::Key_PageDown) << 5;
}

void TstKeys::spinEditSteps() {
    QFETCH(int, key);
    QFETCH(int, value);
    AllWindows all;
    QVERIFY(all.open(&all.editor));
    for (const char* name : {"SpinEdit1", "SpinEdit3"}) {
        auto* e = all.editor.findChild<SpinEdit*>(QString::fromLatin1(name));
        e->setFocus();
        e->writeValue(5);
        QTest::keyClick(e, Qt::Key(key));
        QCOMPARE(e->text(), QString::number(value));
    }
}

QTEST_MAIN(TstKeys)
#include "tst_keys.moc"
