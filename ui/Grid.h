// The string grid of the table editor: a fixed header row (the view's horizontal header)
// above data rows numbered from 1, whole-row single selection, no editing.
//
// rowChanging(target) is raised before the current row moves, with the row it moves to, and
// also when the current row is clicked again; Qt's own current-change signals come after the
// move and stay silent for the current row. The current row is always the one selected, and
// rows scroll whole: the top visible row is never cut by the header.
#pragma once

#include <QTableView>

class GridCells;
class GridSelection;

class Grid : public QTableView {
    Q_OBJECT

public:
    explicit Grid(QWidget* parent = nullptr);

    // Rows including the header row, as a classic string grid counts them (at least 1).
    int RowCount() const;
    void setRowCount(int rows);
    // Grid row numbers 1.., columns 0..3.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    void setHeader(const QStringList& captions);
    void setColumnWidths(std::initializer_list<int> widths);
    // The current grid row (1..), 0 when there is none.
    int currentRow() const;
    // The data rows up to the last one that holds any text: the table a screen reader is
    // told of, without the blank rows an empty table shows.
    int filledRows() const;
    // Moves the current row there (rowChanging comes first) and scrolls it into view.
    void setCurrentRow(int row);

signals:
    void rowChanging(int targetRow);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void scrollContentsBy(int dx, int dy) override;
    // Typing does not jump to a row: every jump would store the spin edits into the row left.
    void keyboardSearch(const QString& search) override;
    void updateGeometries() override;
    // A screen reader hears of the current cell only while the grid has the focus, and of the
    // current row as soon as it takes the focus.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Whether a screen reader hears of this cell: the grid has the focus, and the cell is
    // among the rows it is told of.
    bool toldOf(const QModelIndex& index) const;
    // Puts the row the scroll bar names at the top, whole.
    void alignTopRow();

    GridCells* cells_;
    GridSelection* selection_;
};
