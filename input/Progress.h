#pragma once
#include <cstdint>
#include <functional>

namespace tarvik {

// Reports progress of a long command: value runs from 0 towards maximum. A front end shows its bar
// at the first call and hides it when the command returns; a command that has nothing to do does
// not call it at all.
using ProgressHook = std::function<void(std::int64_t value, std::int64_t maximum)>;

}  // namespace tarvik
