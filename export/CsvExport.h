#pragma once
#include <ostream>
#include <string>

#include "decode/Channels.h"

namespace tarvik {

// The caption line and one line of 40 "0.00" values per record; Windows-1252, CR LF.
void WriteCsv(std::ostream& out, const RecordStore& records, char decimalSeparator);

// The same lines one at a time, for a consumer that prints records as they are decoded.
void AppendCsvCaption(std::string& out);
void AppendCsvRecord(std::string& out, const TelemetryRecord& record, char decimalSeparator);

}  // namespace tarvik
