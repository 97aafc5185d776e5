/*
 * Presents a Grid to a screen reader as a table of four columns. One table object stands for the
 * grid and makes a small part for a caption, a row number or a cell when its child index is first
 * asked for; it registers the part with the toolkit and keeps the id, so later calls get the same
 * object. Parts store little beyond their place and read text, position and state from the grid at
 * each call. A reported model change deletes the registered parts, to be made anew on demand. Only
 * filled rows count as rows.
 */
#include "AccessibleGrid.h"

#include "Grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include <map>

namespace {

// The parts of the table come in the order the grid's focus events count them, as for any
// table view: row by row, the captions' row first, each row led by a part for its number in
// the vertical header, which the grid hides.
constexpr int Columns = 4;
// One more than the columns, for the row-number part that leads each row: indexes 0 to 4 are the
// captions' row, 5 to 9 are row 0, 10 to 14 are row 1.
constexpr int Stride = Columns + 1;

// A column caption, the number of a row in the hidden vertical header, or the corner between
// the two headers (section -1).
class HeaderCell : public QAccessibleInterface {
public:
    HeaderCell(Grid* grid, Qt::Orientation orientation, int section)
        : grid_(grid), orientation_(orientation), section_(section) {}

    bool isValid() const override { return grid_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(grid_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        // The corner has no section to ask the model about, so it stays nameless. Row numbers are
        // still looked up in the model, though their header is hidden.
        if (t != QAccessible::Name || !grid_ || section_ < 0)
            return {};
        return grid_->model()->headerData(section_, orientation_).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QHeaderView* header = shownHeader();
        if (!header)
            return {};
        // The section's position already allows for sideways scrolling, so mapping its corner
        // through the header's viewport gives the place on the screen.
        const QRect r(header->sectionViewportPosition(section_), 0, header->sectionSize(section_),
                      header->height());
        return QRect(header->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        if (section_ < 0)
            return QAccessible::Cell;
        return orientation_ == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invalid = !grid_;
        s.invisible = !shownHeader();
        return s;
    }

private:
    // Null for the corner and for row numbers as well as for a hidden or destroyed grid. Both
    // rect() and state() rest on this: such a part has an empty rectangle and is told as
    // invisible, yet stays valid while the grid lives.
    const QHeaderView* shownHeader() const {
        if (!grid_ || !grid_->isVisible() || section_ < 0 || orientation_ != Qt::Horizontal)
            return nullptr;
        return grid_->horizontalHeader();
    }

    // Becomes null by itself when the grid is destroyed, so a part still held by then reports
    // itself invalid instead of reaching into a deleted widget.
    QPointer<Grid> grid_;
    Qt::Orientation orientation_;
    int section_;
};

// A cell of a row that holds a transition; row and column from 0.
class Cell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    Cell(Grid* grid, int row, int column) : grid_(grid), row_(row), column_(column) {}

    // A part can outlast its row: one made for row 3 turns invalid as soon as the grid has only
    // three filled rows, 0 to 2.
    bool isValid() const override { return grid_ && row_ < grid_->filledRows(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if ((t != QAccessible::Name && t != QAccessible::Value) || !grid_)
            return {};
        // The grid counts its rows from 1 here, the part from 0; columns start at 0 in both.
        return grid_->cell(row_ + 1, column_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!grid_)
            return {};
        const QRect r = grid_->visualRect(grid_->model()->index(row_, column_));
        return QRect(grid_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = isSelected();
        const QModelIndex current = grid_->currentIndex();
        s.focused = grid_->hasFocus() && current.row() == row_ && current.column() == column_;
        const QRect shown = grid_->viewport()->rect();
        s.invisible = !grid_->isVisible();
        // Both rectangles are in viewport coordinates. A cell that shows even in part is not
        // offscreen; one scrolled out is, while invisible is kept for a grid that is itself
        // hidden.
        s.offscreen = !shown.intersects(grid_->visualRect(grid_->model()->index(row_, column_)));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        return grid_ && grid_->selectionModel()->isRowSelected(row_, {});
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        return QAccessible::queryAccessibleInterface(grid_.data());
    }

private:
    QPointer<Grid> grid_;
    int row_;
    int column_;
};

// Answers for the grid as a whole and owns the parts through their registered ids. Callers get
// plain pointers that hold only until the parts are forgotten, so none should be kept across a
// model change.
class AccessibleGridTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleGridTable(Grid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~AccessibleGridTable() override { forgetParts(); }

    // The cast to the table base matters: with two base classes its address can differ from that
    // of the object, and the caller turns the bare pointer straight into a table interface.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // With three filled rows this is (3 + 1) * 5 = 20; an empty grid still has the five parts of
    // the captions' row.
    int childCount() const override { return (rowCount() + 1) * Stride; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A new entry starts with id 0, which means not yet made. The reference stays good while
        // the part is created, since a map does not move its entries.
        auto& id = parts_[index];
        if (!id) {
            // Undoes the sum in cellAt(): index 13 gives row 13 / 5 - 1 = 1 and column 13 % 5 - 1
            // = 2. The captions' row comes out as row -1, a row number as column -1.
            const int row = index / Stride - 1;
            const int column = index % Stride - 1;
            QAccessibleInterface* part = nullptr;
            // Tested before the column, because index 0 has both at -1 and must become the corner,
            // a header cell with section -1.
            if (row < 0)
                part = new HeaderCell(grid(), Qt::Horizontal, column);
            else if (column < 0)
                part = new HeaderCell(grid(), Qt::Vertical, row);
            else
                part = new Cell(grid(), row, column);
            id = QAccessible::registerAccessibleInterface(part);
        }
        return QAccessible::accessibleInterface(id);
    }
    // Searches only the parts made so far; a part that did not come from child() is not found and
    // gives -1.
    int indexOfChild(const QAccessibleInterface* part) const override {
        for (const auto& [index, id] : parts_)
            if (QAccessible::accessibleInterface(id) == part)
                return index;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint inView = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex at = grid()->indexAt(inView);
        // A point on an unfilled row still has a valid model index, but cellAt() turns it down and
        // the answer is null.
        if (at.isValid() && grid()->viewport()->rect().contains(inView))
            return cellAt(at.row(), at.column());
        const QHeaderView* header = grid()->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
        if (header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader);
            // A column's caption sits one past the corner, so column 0 is child 1. Beyond the last
            // caption the header gives -1, which would otherwise name the corner.
            return column >= 0 ? child(column + 1) : nullptr;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = grid()->currentIndex();
        if (!grid()->hasFocus() || !current.isValid())
            return nullptr;
        // Null as well when the current row is not filled, since cellAt() checks against the
        // filled rows.
        return cellAt(current.row(), current.column());
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= Columns)
            return nullptr;
        // Skips the captions' row and the leading row number: row 1, column 2 is (1 + 1) * 5 + 2 +
        // 1 = 13.
        return child((row + 1) * Stride + column + 1);
    }
    // Selection goes by whole rows, so two selected rows make eight cells, matching the list from
    // selectedCells().
    int selectedCellCount() const override { return selectedRowCount() * Columns; }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows())
            for (int column = 0; column < Columns; ++column)
                cells << cellAt(row, column);
        return cells;
    }
    QString columnDescription(int column) const override {
        return grid()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return Columns; }
    int rowCount() const override { return grid()->filledRows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& i : grid()->selectionModel()->selectedRows())
            if (i.row() < rowCount())
                rows << i.row();
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return row < rowCount() && grid()->selectionModel()->isRowSelected(row, {});
    }
    // Selecting a row makes it the current row, as a click on it does.
    bool selectRow(int row) override {
        if (row < 0 || row >= rowCount())
            return false;
        // The grid's current row counts from 1, the table's from 0, so row 0 is passed as 1. The
        // check above keeps unfilled rows out.
        grid()->setCurrentRow(row + 1);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Rows come and go as a whole: the parts are made again as they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetParts(); }

private:
    Grid* grid() const { return static_cast<Grid*>(widget()); }
    // Deleting an id also destroys its part, so the map is emptied at once, before a stale id can
    // be looked up. The destructor needs this too, as the toolkit's registry would otherwise keep
    // the parts.
    void forgetParts() {
        for (const auto& [index, id] : parts_)
            QAccessible::deleteAccessibleInterface(id);
        parts_.clear();
    }

    // Child index to registered id, filled by child(). Mutable because the toolkit asks for
    // children through const methods.
    mutable std::map<int, QAccessible::Id> parts_;
};

QList<QAccessibleInterface*> Cell::columnHeaderCells() const {
    QAccessibleInterface* t = table();
    // Captions follow the corner in the first row, so column 0 has its caption at child 1. Going
    // through the table gives the same registered part that a reader meets among the children.
    QAccessibleInterface* header = t ? t->child(column_ + 1) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

} // namespace

// The caller takes over the new object.
QAccessibleInterface* accessibleGrid(Grid* grid) {
    return new AccessibleGridTable(grid);
}
