#include "Grid.h"

#include <QHeaderView>

void GridSelectionModel::setCurrentIndex(const QModelIndex& index,
                                         QItemSelectionModel::SelectionFlags command) {
    if (index.isValid())
        emit rowChanging(index.row() + 1);
    QItemSelectionModel::setCurrentIndex(index, command);
}

Grid::Grid(QWidget* parent)
    : QTableView(parent), model_(new QStandardItemModel(0, 4, this)),
      selection_(new GridSelectionModel(model_, this)) {
    setModel(model_);
    // setModel() made a selection model of its own; ours replaces it.
    QItemSelectionModel* replaced = selectionModel();
    setSelectionModel(selection_);
    if (replaced && replaced != selection_)
        replaced->deleteLater();
    connect(selection_, &GridSelectionModel::rowChanging, this, &Grid::rowChanging);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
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

void Grid::setRowCount(int rows) {
    model_->setRowCount(std::max(rows, 1) - 1);
}

QString Grid::cell(int row, int column) const {
    const QStandardItem* item = model_->item(row - 1, column);
    return item ? item->text() : QString();
}

void Grid::setCell(int row, int column, const QString& text) {
    if (row < 1 || row > model_->rowCount() || column < 0 || column >= model_->columnCount())
        return;
    QStandardItem* item = model_->item(row - 1, column);
    if (!item) {
        item = new QStandardItem;
        item->setEditable(false);
        model_->setItem(row - 1, column, item);
    }
    item->setText(text);
}

void Grid::setHeader(const QStringList& captions) {
    model_->setHorizontalHeaderLabels(captions);
}

int Grid::currentRow() const {
    const QModelIndex i = selection_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void Grid::setCurrentRow(int row) {
    if (row < 1 || row > model_->rowCount())
        return;
    const int column = std::max(selection_->currentIndex().column(), 0);
    selection_->setCurrentIndex(model_->index(row - 1, column),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(model_->index(row - 1, 0));
}
