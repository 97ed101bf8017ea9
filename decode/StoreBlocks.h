#pragma once
// Memory blocks for the decoder's large stores. A season fills a hundred megabytes in blocks of
// two; handing them out a 4 KiB page at a time costs the kernel a fault per page, a third of the
// decoding time on a virtual machine. Where the system offers it, a two-megabyte block is
// asked for as one huge page instead. The seam for the systems that differ.
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace tarvik {

inline constexpr std::size_t kHugeBlockSize = std::size_t{2} << 20;

struct StoreBlockFree {
    void operator()(char* block) const;
};
using StoreBlock = std::unique_ptr<char[], StoreBlockFree>;

// A block of size bytes, its contents unset; a block of more than half kHugeBlockSize, up to it,
// is one aligned huge block, marked for huge pages where the system has them.
StoreBlock AllocateStoreBlock(std::size_t size);

// A growing array of plain values in blocks that never move, so appending never copies what is
// held. The first blocks are small (a store may hold a handful) and double up to a huge block.
template <typename T>
class BlockVector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const { return *Locate(i); }
    T& operator[](std::size_t i) { return *Locate(i); }
    const T& back() const { return (*this)[size_ - 1]; }

    T& push_back(const T& value) {
        if (size_ == Capacity()) blocks_.push_back(AllocateStoreBlock(BlockLength(blocks_.size()) * sizeof(T)));
        T* slot = new (Locate(size_)) T(value);
        ++size_;
        return *slot;
    }
    void pop_back() { --size_; }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

private:
    static constexpr unsigned kDoublings = 7;
    static constexpr std::size_t kFull = (kHugeBlockSize / sizeof(T)) & ~((std::size_t{1} << kDoublings) - 1);
    static constexpr std::size_t kFirst = kFull >> kDoublings;
    static_assert(kFirst > 0);
    // Values before the first full block.
    static constexpr std::size_t kGrowing = kFirst * ((std::size_t{1} << kDoublings) - 1);

    static std::size_t BlockLength(std::size_t block) { return block < kDoublings ? kFirst << block : kFull; }
    std::size_t Capacity() const {
        const std::size_t n = blocks_.size();
        return n <= kDoublings ? kFirst * ((std::size_t{1} << n) - 1) : kGrowing + (n - kDoublings) * kFull;
    }
    T* Locate(std::size_t i) const {
        std::size_t block, offset;
        if (i < kGrowing) {
            block = static_cast<std::size_t>(std::bit_width(i / kFirst + 1)) - 1;
            offset = i - kFirst * ((std::size_t{1} << block) - 1);
        } else {
            block = kDoublings + (i - kGrowing) / kFull;
            offset = (i - kGrowing) % kFull;
        }
        return std::launder(reinterpret_cast<T*>(blocks_[block].get())) + offset;
    }

    std::vector<StoreBlock> blocks_;
    std::size_t size_ = 0;
};

}  // namespace tarvik
