// Multi-string search: finds every key in one pass over the data. Keys and
// data are compared after ASCII case folding; callers verify exact matches.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarvex {

class AhoCorasick {
public:
    void add(std::span<const std::uint8_t> key, std::uint32_t id);
    void build();
    bool empty() const { return next_.empty(); }

    // Calls onMatch(id, endPosition) for every occurrence of every key;
    // endPosition is one past the key's last byte.
    template <typename F> void scan(std::span<const std::uint8_t> data, F&& onMatch) const
    {
        if (next_.empty())
            return;
        std::uint32_t s = 0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            s = next_[s * 256 + fold_[data[i]]];
            if (outCount_[s])
                for (std::uint32_t k = 0; k < outCount_[s]; ++k)
                    onMatch(outputs_[outStart_[s] + k], i + 1);
        }
    }

private:
    std::vector<std::uint32_t> next_; // state * 256 + byte -> state (after build)
    std::vector<std::vector<std::uint32_t>> ids_;
    std::vector<std::uint32_t> outputs_, outStart_, outCount_;
    std::vector<std::vector<std::uint32_t>> trie_; // building: child per byte or 0
    std::uint8_t fold_[256] = {};
};

} // namespace quarvex
