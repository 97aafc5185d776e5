/*
 * Keeps a four-column table of text and shows it with one whole row selected. Grid's public
 * methods count rows from 1, with row 0 standing for the header, while the model inside counts
 * from 0. Text goes through setCell into GridCells and reaches the view only when it differs;
 * moves of the current row go through GridSelection, which raises rowChanging first. The rest
 * keeps scrolling to whole rows and limits what a screen reader hears to rows up to the last
 * filled one, while the grid has the focus.
 */
#include "Grid.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <array>
#include <vector>

// The cells as text. A change of many cells is told to the view once (see Grid::setCell).
class GridCells : public QAbstractTableModel {
public:
    static constexpr int Columns = 4;
    using Row = std::array<QString, Columns>;

    explicit GridCells(QObject* parent) : QAbstractTableModel(parent) {}

    // A table has no child rows, so a valid parent answers 0.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return rows_[size_t(index.row())][size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < captions_.size())
            return captions_[section];
        // A column beyond the captions given gets the base class's heading, its number.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Growing from 3 rows to 5 inserts empty model rows 3 and 4; shrinking back removes the same
    // two. Each change of rows_ stays between its begin and end calls, since the view and the
    // selection adjust their indexes by them.
    void resize(int rows) {
        const int old = int(rows_.size());
        if (rows > old) {
            beginInsertRows({}, old, rows - 1);
            rows_.resize(size_t(rows));
            endInsertRows();
        } else if (rows < old) {
            beginRemoveRows({}, rows, old - 1);
            rows_.resize(size_t(rows));
            endRemoveRows();
        }
    }
    // Rows count from 0 here and are not checked; callers keep them in range.
    const QString& text(int row, int column) const { return rows_[size_t(row)][size_t(column)]; }
    // Only the text; the caller tells the view.
    bool setText(int row, int column, const QString& text) {
        QString& cell = rows_[size_t(row)][size_t(column)];
        // False tells the caller that nothing changed, which spares the view an update.
        if (cell == text)
            return false;
        cell = text;
        return true;
    }
    // Both rows count from 0 and are included; the full width is reported even when one cell
    // changed.
    void changed(int firstRow, int lastRow) {
        emit dataChanged(index(firstRow, 0), index(lastRow, Columns - 1), {Qt::DisplayRole});
    }
    void setCaptions(const QStringList& captions) {
        captions_ = captions;
        emit headerDataChanged(Qt::Horizontal, 0, Columns - 1);
    }

private:
    std::vector<Row> rows_;
    QStringList captions_;
};

// Raises rowChanging before every move of the current row, also onto the current row.
class GridSelection : public QItemSelectionModel {
public:
    GridSelection(QAbstractItemModel* model, Grid* grid)
        : QItemSelectionModel(model, grid), grid_(grid) {}

    void setCurrentIndex(const QModelIndex& index,
                         QItemSelectionModel::SelectionFlags command) override {
        // Raised ahead of the base call, so a listener that asks for currentRow() still gets the
        // row being left. Clearing the current index raises nothing.
        if (index.isValid())
            emit grid_->rowChanging(index.row() + 1);
        QItemSelectionModel::setCurrentIndex(index, command);
    }

private:
    Grid* grid_;
};

// The selection model is built on cells_, so cells_ has to be initialised before selection_.
Grid::Grid(QWidget* parent)
    : QTableView(parent), cells_(new GridCells(this)), selection_(new GridSelection(cells_, this)) {
    setModel(cells_);
    // setModel() made a selection model of its own; ours replaces it.
    QItemSelectionModel* replaced = selectionModel();
    setSelectionModel(selection_);
    // A view does not delete the selection model it gives up, so that is done here, once the view
    // has switched to ours.
    if (replaced != selection_)
        delete replaced;

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The scroll bar's value is then a row number, which alignTopRow() relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Tab leaves the grid instead of walking through its cells.
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int Grid::RowCount() const {
    return cells_->rowCount() + 1;
}

void Grid::setRowCount(int rows) {
    // The header is counted in, so 5 leaves four model rows, while 1, 0 or a negative number
    // leaves none.
    cells_->resize(std::max(rows, 1) - 1);
}

QString Grid::cell(int row, int column) const {
    // The header row and anything outside the table read as empty text; setCell() ignores the same
    // positions.
    if (row < 1 || row > cells_->rowCount() || column < 0 || column >= GridCells::Columns)
        return {};
    return cells_->text(row - 1, column);
}

void Grid::setCell(int row, int column, const QString& text) {
    if (row < 1 || row > cells_->rowCount() || column < 0 || column >= GridCells::Columns)
        return;
    if (cells_->setText(row - 1, column, text))
        cells_->changed(row - 1, row - 1);
}

void Grid::setHeader(const QStringList& captions) {
    cells_->setCaptions(captions);
}

void Grid::setColumnWidths(std::initializer_list<int> widths) {
    int column = 0;
    for (int w : widths)
        setColumnWidth(column++, w);
}

// 0 means that no row is current.
int Grid::currentRow() const {
    const QModelIndex i = selection_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void Grid::setCurrentRow(int row) {
    if (row < 1 || row > cells_->rowCount())
        return;
    // The current column is kept; with no current cell the index gives column -1, which becomes 0.
    const int column = std::max(selection_->currentIndex().column(), 0);
    selection_->setCurrentIndex(cells_->index(row - 1, column),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(cells_->index(row - 1, 0));
}

QItemSelectionModel::SelectionFlags Grid::selectionCommand(const QModelIndex& index,
                                                           const QEvent* event) const {
    // The current row stays selected: a click beside the rows selects nothing else, and
    // Ctrl does not take the row out of the selection.
    (void)event;
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// At the end of its range the view would push the last row to the bottom edge and cut the
// top row under the header; the rows keep to whole-row places instead, with the space left
// over below the last row.
void Grid::alignTopRow() {
    // With 20-pixel rows and the bar at 5, the top row starts at 100; an offset the view left at
    // 90 is moved to 100. When they already agree nothing is repainted.
    const int top = verticalHeader()->sectionPosition(verticalScrollBar()->value());
    if (top >= 0 && verticalHeader()->offset() != top) {
        verticalHeader()->setOffset(top);
        viewport()->update();
    }
}

// Typing letters would otherwise search the cells and move the current row.
void Grid::keyboardSearch(const QString& search) {
    (void)search;
}

void Grid::scrollContentsBy(int dx, int dy) {
    // The base class sets the header's offset itself, so the correction has to follow it, here and
    // in updateGeometries().
    QTableView::scrollContentsBy(dx, dy);
    alignTopRow();
}

void Grid::updateGeometries() {
    QTableView::updateGeometries();
    alignTopRow();
}

// Counts up to the last row with any text, so blank rows in between are included: with text in
// grid rows 1 and 4 of 6, the answer is 4.
int Grid::filledRows() const {
    int rows = cells_->rowCount();
    const auto blank = [this](int row) {
        for (int c = 0; c < GridCells::Columns; ++c)
            if (!cells_->text(row, c).isEmpty())
                return false;
        return true;
    };
    // The count is tested first, so blank() is never asked about row -1.
    while (rows > 0 && blank(rows - 1))
        --rows;
    return rows;
}

bool Grid::toldOf(const QModelIndex& index) const {
    return hasFocus() && index.isValid() && index.row() < filledRows();
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QTableView's version also notifies the screen reader; calling QAbstractItemView's directly
    // skips that but still does the view's own work for the move.
    if (toldOf(current))
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void Grid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    const QModelIndexList now = selected.indexes();
    const QModelIndexList before = deselected.indexes();
    // An empty side does not stand in the way, but a move from a filled row to a blank one stays
    // silent. The first index speaks for its side because a selection is one whole row.
    if ((now.isEmpty() || toldOf(now.front())) && (before.isEmpty() || toldOf(before.front())))
        QTableView::selectionChanged(selected, deselected);
    else
        QAbstractItemView::selectionChanged(selected, deselected);
}

void Grid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // As when the current row moves, the reader hears the current cell: after the grid itself,
    // which the toolkit announces once this has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Read when the queued call runs, not when the focus arrived: the current row may have
            // moved or the focus gone by then, and toldOf() checks both again. Passing the same
            // index twice repeats the announcement without moving anything.
            const QModelIndex current = selection_->currentIndex();
            if (toldOf(current) && QAccessible::isActive())
                QTableView::currentChanged(current, current);
        },
        Qt::QueuedConnection);
}
