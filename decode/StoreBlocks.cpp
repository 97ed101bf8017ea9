#include "decode/StoreBlocks.h"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tarvik {

void StoreBlockFree::operator()(char* block) const { std::free(block); }

StoreBlock AllocateStoreBlock(std::size_t size) {
#ifdef __linux__
    if (size > kHugeBlockSize / 2 && size <= kHugeBlockSize) {
        void* block = std::aligned_alloc(kHugeBlockSize, kHugeBlockSize);
        if (!block) throw std::bad_alloc();
        // Advice only: without huge pages the block still works, a page at a time.
        madvise(block, kHugeBlockSize, MADV_HUGEPAGE);
        return StoreBlock(static_cast<char*>(block));
    }
#endif
    void* block = std::malloc(size > 0 ? size : 1);
    if (!block) throw std::bad_alloc();
    return StoreBlock(static_cast<char*>(block));
}

}  // namespace tarvik
