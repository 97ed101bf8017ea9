#pragma once
// Memory blocks for the decoder's large stores. A season fills a hundred megabytes in blocks of
// two; handing them out a 4 KiB page at a time costs the kernel a fault per page, a third of the
// decoding time on a virtual machine. Where the system offers it, a two-megabyte block is
// asked for as one huge page instead. The seam for the systems that differ.
#include <cstddef>
#include <memory>

namespace tarvik {

inline constexpr std::size_t kHugeBlockSize = std::size_t{2} << 20;

struct StoreBlockFree {
    void operator()(char* block) const;
};
using StoreBlock = std::unique_ptr<char[], StoreBlockFree>;

// A block of size bytes, its contents unset; a size of kHugeBlockSize is aligned to it and marked
// for huge pages where the system has them.
StoreBlock AllocateStoreBlock(std::size_t size);

}  // namespace tarvik
