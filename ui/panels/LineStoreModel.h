#pragma once
// A list model over lines that a store of the decoder holds: a row becomes text only when a view
// asks for it, so a season's hex dump is never converted to UTF-16 or laid out as a whole, and
// lines appended to the store are appended to the model in one step.
#include <QAbstractListModel>
#include <QListView>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarvik {

class LineStoreModel : public QAbstractListModel {
    Q_OBJECT

public:
    using LineCount = std::function<std::size_t()>;
    using LineText = std::function<QString(std::size_t line)>;

    LineStoreModel(LineCount count, LineText text, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Brings the rows in line with the store. generation changes when the store was emptied or
    // begun anew: the model then starts again; otherwise lines only ever come at the end.
    void Sync(std::uint64_t generation);

private:
    LineCount count_;
    LineText text_;
    int shown_ = 0;
    std::uint64_t generation_ = 0;
    bool started_ = false;
};

// A list view of uniform lines that lays its rows out only while it is on screen. A list view
// places every row again whenever rows are added, which a hidden tab would otherwise pay for at
// every turn of the event loop while a season of frames is read.
class StoreListView : public QListView {
    Q_OBJECT

public:
    explicit StoreListView(QWidget* parent = nullptr);
    void doItemsLayout() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool layoutPending_ = false;
};

}  // namespace tarvik
