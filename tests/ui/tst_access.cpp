// What a screen reader finds in every window, through the accessibility tree the toolkit
// hands it: a name and the right role for every control that takes the focus, the hint as
// its description, and a press action on everything that is clicked.
#include "AllWindows.h"
#include "ClickLabel.h"
#include "HelpViewer.h"
#include "ModalAnswerer.h"
#include "WindowTestMain.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

namespace {

struct Node {
    QAccessibleInterface* iface;
    QWidget* widget;
};

// Every interface below `root`, the cells of tables left out (a table names its columns).
void collect(QAccessibleInterface* root, QList<Node>& into) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || child->role() == QAccessible::Cell)
            continue;
        into << Node{child, qobject_cast<QWidget*>(child->object())};
        collect(child, into);
    }
}

// The role a screen reader must hear for a control of this kind.
QAccessible::Role expectedRole(const QWidget* w) {
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const ClickLabel*>(w))
        return QAccessible::Button;
    if (qobject_cast<const QAbstractSpinBox*>(w))
        return QAccessible::SpinBox;
    if (qobject_cast<const QTableView*>(w))
        return QAccessible::Table;
    // The help text is a document to read; the program's own fields are text fields, also
    // where they are read-only.
    if (qobject_cast<const QTextBrowser*>(w))
        return QAccessible::Document;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return QAccessible::EditableText;
    return QAccessible::NoRole;
}

} // namespace

class TstAccess : public QObject {
    Q_OBJECT

private slots:
    void everyControlNamed_data();
    void everyControlNamed();
    void namedAfterTheirLabels_data();
    void namedAfterTheirLabels();
    void gridNamesItsColumns();
    void clickedLabelsArePressed_data();
    void clickedLabelsArePressed();
};

void TstAccess::everyControlNamed_data() {
    QTest::addColumn<QString>("window");
    for (const char* name :
         {"Form2", "Main_form", "In_form", "Out_form", "Error_form", "F_Creators", "HelpWindow"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstAccess::everyControlNamed() {
    QFETCH(QString, window);
    AllWindows all;
    HelpViewer help;
    QWidget* w = nullptr;
    if (window == QLatin1String("HelpWindow")) {
        help.showTopic(nullptr, 20);
        w = help.window();
    } else {
        w = all.byName(window);
        QVERIFY(all.open(static_cast<QDialog*>(w)));
    }
    QVERIFY(waitExposed(w));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w);
    QVERIFY(root);
    QVERIFY(!root->text(QAccessible::Name).trimmed().isEmpty());
    QList<Node> nodes;
    collect(root, nodes);
    int controls = 0;
    for (const Node& n : nodes) {
        const QAccessible::Role wanted = expectedRole(n.widget);
        const bool focusable = n.iface->state().focusable;
        if (!focusable && wanted != QAccessible::Button)
            continue; // labels, pictures, scroll bars, the parts of a control
        ++controls;
        const QString what = n.widget ? n.widget->objectName() : QStringLiteral("?");
        QVERIFY2(!n.iface->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(what));
        QVERIFY2(n.iface->role() == wanted,
                 qPrintable(QStringLiteral("%1: role %2").arg(what).arg(int(n.iface->role()))));
        if (n.widget && !n.widget->toolTip().isEmpty())
            QVERIFY2(n.iface->text(QAccessible::Description) == n.widget->toolTip(),
                     qPrintable(what));
        if (wanted == QAccessible::Button && n.widget->isEnabled())
            QVERIFY2(n.iface->actionInterface() &&
                         n.iface->actionInterface()->actionNames().contains(
                             QAccessibleActionInterface::pressAction()),
                     qPrintable(what));
    }
    QVERIFY(controls > 0);
}

void TstAccess::namedAfterTheirLabels_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    const struct {
        const char* window;
        const char* control;
        const char* name;
    } rows[] = {
        {"Main_form", "Edit1", "Количество состояний"},
        {"Main_form", "Edit2", "Количество строк в таблице переходов"},
        {"Main_form", "Edit3", "Длинна кода"},
        {"Main_form", "Memo1", "Таблица переходов автомата"},
        {"In_form", "SpinEdit1", "Исходное состояние "},
        {"In_form", "SpinEdit2", "Конечное состояние"},
        {"In_form", "SpinEdit3", "Вес перехода"},
        {"In_form", "EdSTR", "Строка номер"},
        {"In_form", "SGData", "Таблица переходов автомата"},
        {"Out_form", "Memo1", "Т-Триггер"},
        {"Out_form", "K1", "Качество кодирования"},
        {"Out_form", "SBHelp", "Помощь"},
        {"Error_form", "Memo1", "Ошибка кодирования"},
        {"Error_form", "SBHelp", "Помощь"},
        {"Form2", "LbOk", "OK"},
        {"Form2", "Label7", "Отмена"},
        {"Form2", "LbCancel", "Отмена"},
    };
    for (const auto& r : rows)
        QTest::addRow("%s %s", r.window, r.control)
            << QString::fromLatin1(r.window) << QString::fromLatin1(r.control)
            << QString::fromUtf8(r.name);
}

// The controls without a caption of their own are named by the label beside them.
void TstAccess::namedAfterTheirLabels() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    AllWindows all;
    QWidget* w = all.byName(window)->findChild<QWidget*>(control);
    QVERIFY(w);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void TstAccess::gridNamesItsColumns() {
    AllWindows all;
    QVERIFY(all.open(&all.editor));
    QAccessibleInterface* grid =
        QAccessible::queryAccessibleInterface(all.editor.findChild<QTableView*>("SGData"));
    QAccessibleTableInterface* table = grid ? grid->tableInterface() : nullptr;
    QVERIFY(table);
    QStringList columns;
    for (int c = 0; c < table->columnCount(); ++c)
        columns << table->columnDescription(c);
    QCOMPARE(columns, QStringList({"Строка", "Нач.сост", "Кон.сост", "Вес"}));
    // The current row reads as the row it is, in the grid's words.
    QAccessibleInterface* cell = table->cellAt(1, 3);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("3"));
}

void TstAccess::clickedLabelsArePressed_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("result"); // how the window finishes
    QTest::newRow("start window, Отмена") << "Form2"
                                          << "LbCancel" << int(QDialog::Rejected);
    QTest::newRow("start window, circled times sign") << "Form2"
                                                      << "Label7" << int(QDialog::Rejected);
    QTest::newRow("authors window's picture") << "F_Creators"
                                              << "Image2" << int(QDialog::Rejected);
}

// The press action does what a click does.
void TstAccess::clickedLabelsArePressed() {
    QFETCH(QString, window);
    QFETCH(QString, label);
    QFETCH(int, result);
    AllWindows all;
    QDialog* w = all.byName(window);
    QVERIFY(all.open(w));
    QSignalSpy finished(w, &QDialog::finished);
    QAccessibleInterface* iface =
        QAccessible::queryAccessibleInterface(w->findChild<QWidget*>(label));
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().toInt(), result);
}

WINDOW_TEST_MAIN(TstAccess)
#include "tst_access.moc"
