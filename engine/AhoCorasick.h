// Multi-string search: finds every key in one pass over the data. Keys and
// data are compared after ASCII case folding; callers verify exact matches.
#pragma once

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
    // endPosition is one past the key's last byte. The scan stops early when
    // onMatch returns false.
    template <typename F> void scan(std::span<const std::uint8_t> data, F&& onMatch) const {
        if (next_.empty())
            return;
        std::uint32_t s = 0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            s = next_[s * classes_ + class_[data[i]]];
            if (outCount_[s])
                for (std::uint32_t k = 0; k < outCount_[s]; ++k)
                    if (!onMatch(outputs_[outStart_[s] + k], i + 1))
                        return;
        }
    }

private:
    // After build: state * classes_ + class of byte -> state. Bytes that occur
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
