#pragma once
// Taking one source's receptions out of the archive again.
#include <cstdint>
#include <string>

#include "archive/Archive.h"

namespace tarvik {

// Takes out every reception of one source and the transmissions left with none.
struct ForgetResult {
    ArchiveStatus status;
    std::int64_t receptionsRemoved = 0;
    std::int64_t transmissionsRemoved = 0;
};
ForgetResult ForgetSource(Archive& archive, SourceKind kind, const std::string& sourceName);

}  // namespace tarvik
