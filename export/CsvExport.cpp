#include "export/CsvExport.h"

namespace tarvik {

void WriteCsv(std::ostream& out, const RecordStore& records, char decimalSeparator) {
    std::string buffer;
    for (int c = 0; c < kChannelCount; ++c) {
        buffer += Channel(c).caption;
        buffer += ';';
    }
    buffer += "\r\n";
    for (std::int64_t n = 1; n <= records.RecordCount(); ++n) {
        for (double v : records.Record(n).value) {
            AppendFixed2(buffer, v, decimalSeparator);
            buffer += ';';
        }
        buffer += "\r\n";
        if (buffer.size() > (1 << 20)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

}  // namespace tarvik
