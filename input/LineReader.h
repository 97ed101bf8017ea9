#pragma once
// Line-by-line reading of text files in bounded memory: a block at a time, whatever the size of
// the file, and without the lines of the whole file in memory.
#include <cstdint>
#include <functional>
#include <istream>
#include <string_view>

namespace tarvik {

// A line longer than this is skipped whole: no station file holds one, and keeping it would let a
// broken or hostile file take all the memory there is.
inline constexpr std::size_t kLongestLine = 1 << 20;

struct LineScan {
    bool ok = true;              // false: a read error stopped the file before its end
    std::int64_t lines = 0;      // lines met, the skipped ones included
    std::int64_t tooLong = 0;    // lines longer than kLongestLine, skipped
    std::uint64_t bytes = 0;     // bytes read
};

using LineHook = std::function<void(std::string_view line)>;
using BlockHook = std::function<void(std::uint64_t bytesRead)>;
using StopHook = std::function<bool()>;

// Lines end with LF or CR LF (the line handed over has neither); the text after the last line end
// is a line only when not empty. Reads the stream once, so pipes work; afterBlock, when given, is
// called after every block read; stop, when given, ends the reading once it says so after a line.
LineScan ForEachLine(std::istream& in, const LineHook& onLine, const BlockHook& afterBlock = {},
                     const StopHook& stop = {});

// The same lines, last line first, from a stream that can seek, of size bytes.
LineScan ForEachLineBackwards(std::istream& in, std::uint64_t size, const LineHook& onLine,
                              const BlockHook& afterBlock = {});

}  // namespace tarvik
