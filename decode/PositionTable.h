#pragma once
// A set of positions into a list of texts that the caller keeps, found by the texts' hashes: an
// open-addressing table of (hash, position) pairs. A look-up touches one small slot and the one
// text it compares, where a node-based map of strings costs several cache misses and a key of
// its own; with 100,000s of entries that decides whether a merge stays linear.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

class PositionTable {
public:
    static std::uint32_t Hash(std::string_view key) {
        const std::size_t h = std::hash<std::string_view>{}(key);
        return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
    }

    std::size_t size() const { return count_; }

    // The position whose key (keyOf(position)) equals key.
    template <typename KeyOf>
    std::optional<std::size_t> Find(std::string_view key, KeyOf&& keyOf) const {
        if (slots_.empty()) return std::nullopt;
        const std::uint32_t hash = Hash(key);
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& s = slots_[i];
            if (s.positionPlusOne == 0) return std::nullopt;
            if (s.hash == hash && keyOf(s.positionPlusOne - 1) == key) return s.positionPlusOne - 1;
        }
    }

    // The position already holding key, or nothing after adding position under it.
    template <typename KeyOf>
    std::optional<std::size_t> FindOrAdd(std::string_view key, std::size_t position, KeyOf&& keyOf) {
        MakeRoom();
        const std::uint32_t hash = Hash(key);
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            Slot& s = slots_[i];
            if (s.positionPlusOne == 0) {
                s = {hash, static_cast<std::uint32_t>(position + 1)};
                ++count_;
                return std::nullopt;
            }
            if (s.hash == hash && keyOf(s.positionPlusOne - 1) == key) return s.positionPlusOne - 1;
        }
    }

    // Adds position under key, which the caller has found missing.
    void Add(std::string_view key, std::size_t position) {
        MakeRoom();
        std::size_t i = Hash(key) & Mask();
        while (slots_[i].positionPlusOne != 0) i = (i + 1) & Mask();
        slots_[i] = {Hash(key), static_cast<std::uint32_t>(position + 1)};
        ++count_;
    }

    void Reserve(std::size_t count) {
        std::size_t wanted = kFirstSize;
        while (wanted < count * 2) wanted *= 2;
        if (wanted > slots_.size()) Rehash(wanted);
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t positionPlusOne = 0;  // 0: empty
    };
    static constexpr std::size_t kFirstSize = 64;

    std::size_t Mask() const { return slots_.size() - 1; }
    // At most half full, so a probe ends soon.
    void MakeRoom() {
        if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? kFirstSize : slots_.size() * 2);
    }
    void Rehash(std::size_t slotCount) {
        std::vector<Slot> old(slotCount);
        old.swap(slots_);
        for (const Slot& s : old) {
            if (s.positionPlusOne == 0) continue;
            std::size_t i = s.hash & Mask();
            while (slots_[i].positionPlusOne != 0) i = (i + 1) & Mask();
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace tarvik
