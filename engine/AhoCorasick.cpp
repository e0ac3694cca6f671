/*
 * Builds the automaton that scan walks. add grows a trie of case-folded key bytes, recording each
 * key's length and the ids ending at each node. build turns that trie into a dense transition
 * table over byte classes, with failure links already folded in. Every add must come before the
 * one build, because build clears the trie and moves the id lists away. State 0 is the root.
 */
#include "engine/AhoCorasick.h"

#include "engine/Pattern.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace quarvex {

void AhoCorasick::add(std::span<const std::uint8_t> key, std::uint32_t id) {
    // The root is created on the first key, so with no keys build returns early and scan finds
    // nothing.
    if (trie_.empty()) {
        trie_.emplace_back();
        ids_.emplace_back();
    }
    maxKeyLength_ = std::max(maxKeyLength_, key.size());
    if (keyLength_.size() <= id)
        keyLength_.resize(id + 1, 0);
    keyLength_[id] = key.size();
    std::uint32_t s = 0;
    for (std::uint8_t c : key) {
        std::uint8_t f = foldCase(c);
        std::uint32_t next = 0;
        for (const auto& [b, t] : trie_[s])
            if (b == f)
                next = t;
        // 0 can mean "no child" because node 0 is the root, which is never anyone's child.
        if (next == 0) {
            next = static_cast<std::uint32_t>(trie_.size());
            trie_[s].emplace_back(f, next);
            trie_.emplace_back();
            ids_.emplace_back();
        }
        s = next;
    }
    ids_[s].push_back(id);
}

void AhoCorasick::build() {
    if (trie_.empty())
        return;
    // Byte classes: one per folded byte that some key uses, 0 for the rest.
    std::uint8_t classOfFolded[256] = {};
    std::uint32_t classes = 1;
    for (const auto& node : trie_)
        for (const auto& [b, t] : node)
            if (!classOfFolded[b])
                classOfFolded[b] = static_cast<std::uint8_t>(classes++);
    // 1 + at most 230 folded byte values: fits a byte.
    for (int c = 0; c < 256; ++c)
        class_[c] = classOfFolded[foldCase(static_cast<std::uint8_t>(c))];
    classes_ = classes;

    std::size_t n = trie_.size();
    // Row s, column class: the trie's children; column 0 stays 0, since no key byte falls in class
    // 0.
    std::vector<std::uint32_t> child(n * classes, 0);
    for (std::size_t s = 0; s < n; ++s)
        for (const auto& [b, t] : trie_[s])
            child[s * classes + classOfFolded[b]] = t;
    trie_.clear();
    trie_.shrink_to_fit();

    next_.assign(n * classes, 0);
    std::vector<std::uint32_t> fail(n, 0);
    std::vector<std::vector<std::uint32_t>> out = std::move(ids_);
    std::deque<std::uint32_t> queue;
    // Depth-one nodes keep the root as failure link (fail stays 0); the root's missing transitions
    // stay 0 and loop to it.
    for (std::uint32_t c = 1; c < classes; ++c) {
        std::uint32_t t = child[c];
        next_[c] = t;
        if (t)
            queue.push_back(t);
    }
    while (!queue.empty()) {
        std::uint32_t s = queue.front();
        queue.pop_front();
        // Breadth-first order handles fail[s], being shallower, before s, so its output list is
        // already complete here.
        const auto& f = out[fail[s]];
        out[s].insert(out[s].end(), f.begin(), f.end());
        for (std::uint32_t c = 0; c < classes; ++c) {
            // Class 0 never has a child, so it always follows the failure state's transition.
            std::uint32_t t = c ? child[s * classes + c] : 0;
            if (t) {
                fail[t] = next_[fail[s] * classes + c];
                next_[s * classes + c] = t;
                queue.push_back(t);
            } else {
                next_[s * classes + c] = next_[fail[s] * classes + c];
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
    // Turn state numbers into row offsets for the scan loop.
    if (n * classes > kRowMask)
        throw std::length_error("string index too large");
    // With 3 classes, state 5 becomes row 15, plus kHasOutput when state 5 reports ids; the check
    // above keeps rows clear of that flag bit.
    for (auto& t : next_)
        t = t * classes | (outCount_[t] ? kHasOutput : 0u);
}

} // namespace quarvex
