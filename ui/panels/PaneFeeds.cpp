/*
 * Turns the decoder's growing byte stores into pane text. Each feed remembers how many bytes its
 * pane shows and replaces the pane's text when the store starts over or shrinks. Otherwise it
 * appends only the new tail at the end of the document and keeps the view at the bottom if it was
 * there.
 */
#include "ui/panels/PaneFeeds.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace tarvik {

QString PrintableLatin1(std::string_view text) {
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = QLatin1Char('.');
    return shown;
}

QString TextPaneFeed::Text(const char* data, std::size_t size) const {
    if (convert_) return convert_(data, size);
    QString text = QString::fromLatin1(data, static_cast<qsizetype>(size));
    // CRs are dropped, so each CR LF becomes a single line break in the pane.
    text.remove(QLatin1Char('\r'));
    return text;
}

void TextPaneFeed::Sync(const std::string& text, std::uint64_t generation) {
    // A CR at the very end may be the first half of a CR LF still being written: hold it back.
    std::size_t usable = text.size();
    if (usable > 0 && text[usable - 1] == '\r') --usable;

    if (!started_ || generation != generation_ || usable < shown_) {
        pane_->setPlainText(Text(text.data(), usable));
        shown_ = usable;
        generation_ = generation;
        started_ = true;
        return;
    }
    if (usable == shown_) return;

    QScrollBar* bar = pane_->verticalScrollBar();
    // The scroll position is read before inserting: only a view already at the end follows the new
    // text.
    const bool followEnd = bar->value() == bar->maximum();
    QTextCursor cursor(pane_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Text(text.data() + shown_, usable - shown_));
    shown_ = usable;
    if (followEnd) bar->setValue(bar->maximum());
}

ReceptionMapFeed::ReceptionMapFeed(QPlainTextEdit* pane) : pane_(pane) { pane_->setUndoRedoEnabled(false); }

QString ReceptionMapFeed::Rows(const std::string& map, std::size_t from) const {
    QString rows;
    rows.reserve(static_cast<qsizetype>(map.size() - from + (map.size() - from) / cellsPerRow_ + 1));
    for (std::size_t cell = from; cell < map.size(); ++cell) {
        // A break goes before each cell that starts a row, counted by absolute cell index, so an
        // appended tail continues the last row. With 4 cells per row, appending from cell 6 puts a
        // break before cell 8.
        if (cell > 0 && cell % cellsPerRow_ == 0) rows.push_back(QLatin1Char('\n'));
        rows.push_back(map[cell] == kReceivedCell ? QChar(0x2588) : QChar(QLatin1Char(map[cell])));
    }
    return rows;
}

void ReceptionMapFeed::Sync(const std::string& map) {
    if (map.size() < shown_) {
        pane_->setPlainText(Rows(map, 0));
        shown_ = map.size();
        return;
    }
    if (map.size() == shown_) return;
    QScrollBar* bar = pane_->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    QTextCursor cursor(pane_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Rows(map, shown_));
    shown_ = map.size();
    if (followEnd) bar->setValue(bar->maximum());
}

QString ReceptionMapText(const char* data, std::size_t size) {
    QString text = QString::fromLatin1(data, static_cast<qsizetype>(size));
    text.replace(QLatin1Char(kReceivedCell), QChar(0x2588));
    return text;
}

}  // namespace tarvik
