// Multi-string search: finds every key in one pass over the data. Keys and
// data are compared after ASCII case folding; callers verify exact matches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace quarvex {

class AhoCorasick {
public:
    void add(std::span<const std::uint8_t> key, std::uint32_t id);
    void build();
    bool empty() const { return next_.empty(); }

    // Calls onMatch(id, endPosition) for every occurrence of every key;
    // endPosition is one past the key's last byte. Occurrences are not
    // reported in order of position. The scan stops early when onMatch
    // returns false.
    template <typename F> void scan(std::span<const std::uint8_t> data, F&& onMatch) const {
        if (next_.empty())
            return;
        // Each step of the automaton waits for the previous one's table load,
        // so one pass runs at the memory latency. Four independent passes over
        // four stretches of the data overlap those waits; each stretch runs on
        // past its end by one key length less a byte, so an occurrence that
        // starts in it is still seen whole, and reports only occurrences that
        // start in it.
        constexpr std::size_t kLanes = 4;
        const std::size_t n = data.size();
        if (n < 4096) {
            scanRange(data, 0, n, n, 0, onMatch);
            return;
        }
        const std::size_t stretch = (n + kLanes - 1) / kLanes;
        std::size_t pos[kLanes], end[kLanes], limit[kLanes];
        std::uint32_t row[kLanes] = {};
        for (std::size_t k = 0; k < kLanes; ++k) {
            pos[k] = k * stretch;
            limit[k] = std::min(n, (k + 1) * stretch);
            end[k] = std::min(n, limit[k] + maxKeyLength_ - 1);
        }
        std::size_t common = end[kLanes - 1] - pos[kLanes - 1];
        for (std::size_t k = 0; k < kLanes; ++k)
            common = std::min(common, end[k] - pos[k]);
        const std::uint8_t* bytes = data.data();
        const std::uint32_t* next = next_.data();
        for (std::size_t i = 0; i < common; ++i) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                const std::uint32_t v = next[row[k] + class_[bytes[pos[k] + i]]];
                row[k] = v & kRowMask;
                if ((v & kHasOutput) && !report(row[k], pos[k] + i + 1, limit[k], onMatch))
                    return;
            }
        }
        for (std::size_t k = 0; k < kLanes; ++k)
            if (!scanRange(data, pos[k] + common, end[k], limit[k], row[k], onMatch))
                return;
    }

private:
    // Reports the outputs of the state at this row whose occurrence starts
    // before startLimit.
    template <typename F>
    bool report(std::uint32_t row, std::size_t endPos, std::size_t startLimit, F& onMatch) const {
        const std::uint32_t s = row / classes_;
        for (std::uint32_t k = 0; k < outCount_[s]; ++k) {
            const std::uint32_t id = outputs_[outStart_[s] + k];
            if (endPos - keyLength_[id] < startLimit && !onMatch(id, endPos))
                return false;
        }
        return true;
    }
    template <typename F>
    bool scanRange(std::span<const std::uint8_t> data, std::size_t from, std::size_t to,
                   std::size_t startLimit, std::uint32_t row, F& onMatch) const {
        for (std::size_t i = from; i < to; ++i) {
            const std::uint32_t v = next_[row + class_[data[i]]];
            row = v & kRowMask;
            if ((v & kHasOutput) && !report(row, i + 1, startLimit, onMatch))
                return false;
        }
        return true;
    }

    std::vector<std::size_t> keyLength_; // by key id

    std::size_t maxKeyLength_ = 1;
    static constexpr std::uint32_t kHasOutput = 0x80000000u;
    static constexpr std::uint32_t kRowMask = 0x7FFFFFFFu;
    // After build: state * classes_ + class of byte -> target state * classes_,
    // flagged with kHasOutput. Bytes that occur
    // in no key share class 0, which keeps the table small and cache-friendly.
    std::vector<std::uint32_t> next_;
    std::uint32_t classes_ = 1;
    std::uint8_t class_[256] = {};
    std::vector<std::vector<std::uint32_t>> ids_;
    std::vector<std::uint32_t> outputs_, outStart_, outCount_;
    // While building: each node's children as (folded byte, node) pairs.
    std::vector<std::vector<std::pair<std::uint8_t, std::uint32_t>>> trie_;
};

} // namespace quarvex
