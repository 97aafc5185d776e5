// The string grid of the table editor: a fixed header row (the view's horizontal header)
// above data rows numbered from 1, whole-row single selection, no editing.
//
// rowChanging(target) is raised before the current row moves, with the row it moves to, and
// also when the current row is clicked again; Qt's own current-change signals come after the
// move and stay silent for the current row.
#pragma once

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

class GridSelectionModel : public QItemSelectionModel {
    Q_OBJECT

public:
    using QItemSelectionModel::QItemSelectionModel;
    void setCurrentIndex(const QModelIndex& index,
                         QItemSelectionModel::SelectionFlags command) override;

signals:
    // Grid row numbers: 1 is the first row below the header.
    void rowChanging(int targetRow);
};

class Grid : public QTableView {
    Q_OBJECT

public:
    explicit Grid(QWidget* parent = nullptr);

    // Rows including the header row, as a classic string grid counts them (at least 1).
    int RowCount() const { return model_->rowCount() + 1; }
    void setRowCount(int rows);
    // Grid row numbers 1.., columns 0..3.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    void setHeader(const QStringList& captions);
    // The current grid row (1..), 0 when there is none.
    int currentRow() const;
    // Moves the current row there through the selection model (rowChanging comes first).
    void setCurrentRow(int row);

    GridSelectionModel* gridSelection() const { return selection_; }

signals:
    void rowChanging(int targetRow);

private:
    QStandardItemModel* model_;
    GridSelectionModel* selection_;
};
