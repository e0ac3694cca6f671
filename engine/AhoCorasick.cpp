#include "engine/AhoCorasick.h"

#include "engine/Pattern.h"

#include <deque>

namespace quarvex {

void AhoCorasick::add(std::span<const std::uint8_t> key, std::uint32_t id)
{
    if (trie_.empty()) {
        trie_.emplace_back(256, 0);
        ids_.emplace_back();
    }
    std::uint32_t s = 0;
    for (std::uint8_t c : key) {
        std::uint8_t f = foldCase(c);
        if (trie_[s][f] == 0) {
            trie_[s][f] = static_cast<std::uint32_t>(trie_.size());
            trie_.emplace_back(256, 0);
            ids_.emplace_back();
        }
        s = trie_[s][f];
    }
    ids_[s].push_back(id);
}

void AhoCorasick::build()
{
    for (int c = 0; c < 256; ++c)
        fold_[c] = foldCase(static_cast<std::uint8_t>(c));
    if (trie_.empty())
        return;
    std::size_t n = trie_.size();
    next_.assign(n * 256, 0);
    std::vector<std::uint32_t> fail(n, 0);
    std::vector<std::vector<std::uint32_t>> out = std::move(ids_);
    std::deque<std::uint32_t> queue;
    for (int c = 0; c < 256; ++c) {
        std::uint32_t t = trie_[0][c];
        next_[c] = t;
        if (t)
            queue.push_back(t);
    }
    while (!queue.empty()) {
        std::uint32_t s = queue.front();
        queue.pop_front();
        const auto& f = out[fail[s]];
        out[s].insert(out[s].end(), f.begin(), f.end());
        for (int c = 0; c < 256; ++c) {
            std::uint32_t t = trie_[s][c];
            if (t) {
                fail[t] = next_[fail[s] * 256 + c];
                next_[s * 256 + c] = t;
                queue.push_back(t);
            } else {
                next_[s * 256 + c] = next_[fail[s] * 256 + c];
            }
        }
    }
    outStart_.resize(n);
    outCount_.resize(n);
    for (std::size_t s = 0; s < n; ++s) {
        outStart_[s] = static_cast<std::uint32_t>(outputs_.size());
        outCount_[s] = static_cast<std::uint32_t>(out[s].size());
        outputs_.insert(outputs_.end(), out[s].begin(), out[s].end());
    }
    trie_.clear();
    trie_.shrink_to_fit();
}

} // namespace quarvex
