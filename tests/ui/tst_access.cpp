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

// An accessible object with the widget behind it. `widget` is null when the object is no QWidget,
// so code that walks the nodes has to check it. The interface belongs to Qt's accessibility cache
// and is not deleted here.
struct Node {
    QAccessibleInterface* iface;
    QWidget* widget;
};

// Every interface below `root`, the cells of tables left out (a table names its columns).
void collect(QAccessibleInterface* root, QList<Node>& into) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // A skipped cell takes everything below it along; a null child is stepped over, since a
        // parent may count a child it cannot hand out.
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
    void gridTellsTheRowsItHolds_data();
    void gridTellsTheRowsItHolds();
    void helpTextReadsWhole_data();
    void helpTextReadsWhole();
    void popupAmongTheWindows();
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
    // This window belongs to HelpViewer and is not among the dialogs byName() searches, so it is
    // brought up by showing a topic.
    if (window == QLatin1String("HelpWindow")) {
        help.showTopic(nullptr, 20);
        w = help.window();
    } else {
        w = all.byName(window);
        QVERIFY(all.open(static_cast<QDialog*>(w)));
    }
    // The help window has not been through open(), so this wait covers both branches before the
    // tree is read.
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
        // A button counts even when it does not take the focus, since it can still be clicked;
        // everything else matters only when the keyboard can reach it.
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
        // A wanted role of Button implies a widget, since expectedRole() gives NoRole for null, so
        // isEnabled() can be called without a check. A disabled button need not offer the press
        // action.
        if (wanted == QAccessible::Button && n.widget->isEnabled())
            QVERIFY2(n.iface->actionInterface() &&
                         n.iface->actionInterface()->actionNames().contains(
                             QAccessibleActionInterface::pressAction()),
                     qPrintable(what));
    }
    // An empty tree would pass the loop without one check made.
    QVERIFY(controls > 0);
}

void TstAccess::namedAfterTheirLabels_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Names are compared to the letter, spaces included: the one for SpinEdit1 ends in a space.
    // Two controls of a window may share a name, as Label7 and LbCancel do.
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
    // The row title joins window and control because Memo1 and SBHelp occur in more than one
    // window. The names are Cyrillic and need fromUtf8(); the identifiers are plain ASCII.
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
    // The window is not shown here: the names have to be in place once the windows are
    // constructed.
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
    // A null SGData gives a null interface, so a grid that is not found ends at the check below
    // and not in a crash.
    QAccessibleTableInterface* table = grid ? grid->tableInterface() : nullptr;
    QVERIFY(table);
    QStringList columns;
    for (int c = 0; c < table->columnCount(); ++c)
        columns << table->columnDescription(c);
    QCOMPARE(columns, QStringList({"Строка", "Нач.сост", "Кон.сост", "Вес"}));
    // The current row reads as the row it is, in the grid's words.
    QAccessibleInterface* cell = table->cellAt(1, 3);
    // Rows and columns count from 0 and the headers are left out: row 1 is the second table row
    // {2, 3, 3}, and column 3 is Вес, hence "3".
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("3"));
}

void TstAccess::gridTellsTheRowsItHolds_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("focusedCell"); // empty: the grid itself has the focus
    QTest::newRow("three rows, on the last") << 3 << "3";
    QTest::newRow("one row") << 1 << "1";
    // The grid shows seven blank rows then; none of them is a row of the table.
    QTest::newRow("empty table") << 0 << "";
}

// A reader hears of the rows that hold a transition, the current one selected and its cell
// focused, and of no cell where there is none.
void TstAccess::gridTellsTheRowsItHolds() {
    QFETCH(int, rows);
    QFETCH(QString, focusedCell);
    AllWindows all;
    std::vector<tcoder::TTransition> table;
    for (int r = 1; r <= rows; ++r)
        table.push_back({r, r % 3 + 1, r});
    setTable(all.ts.store, table);
    QVERIFY(all.open(&all.editor));
    auto* view = all.editor.findChild<QTableView*>("SGData");
    QVERIFY(view->hasFocus());
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* t = grid->tableInterface();
    QCOMPARE(t->rowCount(), rows);
    QCOMPARE(t->columnCount(), 4);
    QCOMPARE(grid->childCount(), (rows + 1) * 5);
    QVERIFY(!t->cellAt(rows, 0));
    QAccessibleInterface* focused = grid->focusChild();
    QCOMPARE(focused ? focused->text(QAccessible::Name) : QString(), focusedCell);
    if (rows == 0) {
        QVERIFY(t->selectedRows().isEmpty());
        return;
    }
    QCOMPARE(t->selectedRows(), QList<int>{rows - 1});
    QVERIFY(focused->state().focused && focused->state().selected);
    QCOMPARE(focused->tableCellInterface()->rowIndex(), rows - 1);
    // Each part is found again where the grid's events count it.
    for (int i = 0; i < grid->childCount(); ++i)
        QCOMPARE(grid->indexOfChild(grid->child(i)), i);
    QCOMPARE(t->cellAt(0, 1)->tableCellInterface()->columnHeaderCells().value(0)->text(
                 QAccessible::Name),
             QStringLiteral("Нач.сост"));
}

void TstAccess::helpTextReadsWhole_data() {
    QTest::addColumn<int>("context");
    for (int context : {0, 10, 12, 20, 22, 41, 51, 52})
        QTest::addRow("topic %d", context) << context;
}

// The help text as a reader takes it: every line whole, one run of text attributes that holds
// every character (a reader that is handed runs of no length drops a line's last character),
// no marks the toolkit keeps for frames of tables, and every link a part of the text.
void TstAccess::helpTextReadsWhole() {
    QFETCH(int, context);
    HelpViewer help;
    help.setHelpFile(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/../../share/tcoder/Help/Help.hlp"));
    help.showTopic(nullptr, context);
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(help.browser());
    QAccessibleTextInterface* text = doc->textInterface();
    QVERIFY(text);
    const int count = text->characterCount();
    const QString all = text->text(0, count);
    QCOMPARE(all.size(), count);
    for (QChar c : all)
        QVERIFY2(c.unicode() < 0xfdd0 || c.unicode() > 0xfdef, qPrintable(all));
    QString lines;
    for (int offset = 0; offset < count;) {
        int start = -1, end = -1;
        lines += text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, offset);
        QVERIFY(end > start);
        offset = end;
    }
    QCOMPARE(lines, all);
    for (int offset = 0; offset < count; ++offset) {
        int start = -1, end = -1;
        text->attributes(offset, &start, &end);
        QVERIFY2(start <= offset && offset < end, qPrintable(QString::number(offset)));
    }
    QStringList links;
    for (int i = 0; i < doc->childCount(); ++i)
        if (doc->child(i)->role() == QAccessible::Link)
            links << doc->child(i)->text(QAccessible::Name);
    QVERIFY(!links.isEmpty());
    for (const QString& link : links)
        QVERIFY2(all.simplified().contains(link), qPrintable(link));
}

// A help pop-up is one of the program's windows for a reader, with its topic as its name.
void TstAccess::popupAmongTheWindows() {
    AllWindows all;
    HelpViewer help;
    help.setHelpFile(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/../../share/tcoder/Help/Help.hlp"));
    QVERIFY(all.open(&all.editor));
    help.showPopup(&all.editor, 22, all.editor.mapToGlobal(QPoint(0, 0)));
    QVERIFY(waitFocusWindow(help.popup()));
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(help.popup());
    QVERIFY(app->indexOfChild(popup) >= 0);
    QCOMPARE(popup->parent(), app);
    QCOMPARE(popup->role(), QAccessible::Window);
    QCOMPARE(popup->text(QAccessible::Name), QStringLiteral("Работа с данными"));
    QVERIFY(popup->state().active);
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
    // Attached after the window is open and before the press, so it counts just what the press
    // causes.
    QSignalSpy finished(w, &QDialog::finished);
    QAccessibleInterface* iface =
        QAccessible::queryAccessibleInterface(w->findChild<QWidget*>(label));
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Exactly one signal: a press that closed the window twice would give 2, one that did nothing
    // 0. The signal's single argument is the dialog's result.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().toInt(), result);
}

WINDOW_TEST_MAIN(TstAccess)
#include "tst_access.moc"
