/*
 * Writes semicolon-separated text: a caption line naming each channel, then one line per record
 * with each value formatted by AppendFixed2. Every field, the last included, is followed by ';',
 * and every line ends in CR LF.
 */
#include "export/CsvExport.h"

namespace tarvik {

void AppendCsvCaption(std::string& out) {
    for (int c = 0; c < kChannelCount; ++c) {
        out += Channel(c).caption;
        out += ';';
    }
    out += "\r\n";
}

void AppendCsvRecord(std::string& out, const TelemetryRecord& record, char decimalSeparator) {
    for (double v : record.value) {
        AppendFixed2(out, v, decimalSeparator);
        out += ';';
    }
    out += "\r\n";
}

void WriteCsv(std::ostream& out, const RecordStore& records, char decimalSeparator) {
    std::string buffer;
    AppendCsvCaption(buffer);
    // Records are numbered from 1 to RecordCount inclusive. With no records only the caption line
    // is written.
    for (std::int64_t n = 1; n <= records.RecordCount(); ++n) {
        AppendCsvRecord(buffer, records.Record(n), decimalSeparator);
        // Flushing once the buffer passes 1 << 20 (1048576) bytes keeps memory bounded for long
        // captures. The final write below sends whatever is left.
        if (buffer.size() > (1 << 20)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

}  // namespace tarvik
