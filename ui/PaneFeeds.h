#pragma once
// Incremental display of the decoder's growing stores: each feed remembers how much of its store
// the pane already shows and appends only the rest, in one chunk.
#include <QString>

#include <cstdint>
#include <string>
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

}  // namespace tarvik
