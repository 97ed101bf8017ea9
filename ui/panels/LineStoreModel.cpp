/*
 * Exposes a line store as a list model whose row count trails the store through Sync: a new
 * generation or a shrunken store resets the model, growth inserts only the new rows, and data()
 * asks the text callback for one line at a time. StoreListView holds back item layout while hidden
 * and runs it once it is shown.
 */
#include "ui/panels/LineStoreModel.h"

#include <algorithm>
#include <climits>

namespace tarvik {

LineStoreModel::LineStoreModel(LineCount count, LineText text, QObject* parent)
    : QAbstractListModel(parent), count_(std::move(count)), text_(std::move(text)) {}

int LineStoreModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant LineStoreModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) return {};
    return text_(static_cast<std::size_t>(index.row()));
}

void LineStoreModel::Sync(std::uint64_t generation) {
    // A view counts rows in int; lines beyond that stay in the store and its exports.
    const int count = static_cast<int>(std::min<std::size_t>(count_(), INT_MAX));
    // A store that shrank under the same generation is reset too, since the model never removes
    // rows one by one.
    if (!started_ || generation != generation_ || count < shown_) {
        beginResetModel();
        shown_ = count;
        generation_ = generation;
        started_ = true;
        endResetModel();
        return;
    }
    if (count == shown_) return;
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
}

StoreListView::StoreListView(QWidget* parent) : QListView(parent) { setUniformItemSizes(true); }

void StoreListView::doItemsLayout() {
    if (!isVisible()) {
        layoutPending_ = true;
        return;
    }
    layoutPending_ = false;
    QListView::doItemsLayout();
}

void StoreListView::showEvent(QShowEvent* event) {
    if (layoutPending_) doItemsLayout();
    QListView::showEvent(event);
}

}  // namespace tarvik
