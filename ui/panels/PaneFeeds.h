#pragma once
// Incremental display of the decoder's growing stores: each feed remembers how much of its store
// the pane already shows and appends only the rest, in one chunk.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decode/Decoder.h"

class QPlainTextEdit;

namespace tarvik {

// A growing Latin-1 text with CR LF line ends shown in a QPlainTextEdit. Text typed into the
// pane stays: new text is appended at the end of the document, whatever the user wrote there.
class TextPaneFeed {
public:
    using Convert = QString (*)(const char* data, std::size_t size);

    explicit TextPaneFeed(QPlainTextEdit* pane, Convert convert = nullptr) : pane_(pane), convert_(convert) {}

    // generation changes when the store was emptied or rewritten from its start: the pane then
    // shows the store anew.
    void Sync(const std::string& text, std::uint64_t generation);
    void Reset() { started_ = false; }

private:
    QString Text(const char* data, std::size_t size) const;

    QPlainTextEdit* pane_;
    Convert convert_;
    std::size_t shown_ = 0;
    std::uint64_t generation_ = 0;
    bool started_ = false;
};

// The reception map's Latin-1 text with each received cell as U+2588.
QString ReceptionMapText(const char* data, std::size_t size);

// The reception map in its pane, one paragraph per row of cells. A pane lays out only the
// paragraphs it shows; the map as one ever-growing paragraph was laid out whole after every load,
// some 40 bytes a cell, and grew the window by far more than the map itself. The pane keeps no
// undo history: the map is only ever appended to.
class ReceptionMapFeed {
public:
    explicit ReceptionMapFeed(QPlainTextEdit* pane);
    // Set before the first Sync, once the pane has its size and font.
    void SetCellsPerRow(int cells) { cellsPerRow_ = static_cast<std::size_t>(cells < 1 ? 1 : cells); }
    // A map shorter than what is shown is shown anew.
    void Sync(const std::string& map);

private:
    QString Rows(const std::string& map, std::size_t from) const;

    QPlainTextEdit* pane_;
    std::size_t cellsPerRow_ = 1;
    std::size_t shown_ = 0;
};

// Latin-1 text of a frame (a route, a callsign) for a one-line label: control characters, which
// a font draws as boxes or not at all, become ".".
QString PrintableLatin1(std::string_view text);

}  // namespace tarvik
