/*
 * Tracks which `has` patterns of the surviving definitions have been found, across one or more
 * scan calls. users_ counts the live survivors using each pattern, and found_ marks the patterns
 * seen. missing_ counts the patterns that have users but are not yet found. The constructor seeds
 * the counts, mark updates them, and ruleOutBy withdraws a survivor's uses when its `not has`
 * pattern appears. found_ and missing_ carry over from one scan call to the next.
 */
#include "engine/StringScan.h"

namespace quarvex {

StringScan::StringScan(const MatchIndex& index, const std::vector<Definition>& definitions,
                       std::span<const std::uint32_t> survivors)
    : ix_(index), defs_(definitions), survivors_(survivors), users_(index.hasPatterns.size(), 0),
      found_(index.hasPatterns.size(), 0), ruledOut_(survivors.size(), 0) {
    // A pattern shared by several clauses or survivors adds to missing_ only once, for its first
    // user.
    for (std::uint32_t d : survivors_)
        forEachHas(d, [&](const Clause&, std::uint32_t p) {
            if (users_[p]++ == 0)
                ++missing_;
        });
}

// Only Kind::Has clauses are visited, each with its index-wide pattern id from clauseHas[d][k].
template <typename F> void StringScan::forEachHas(std::uint32_t d, F&& f) const {
    const auto& clauses = defs_[d].clauses;
    for (std::size_t k = 0; k < clauses.size(); ++k)
        if (clauses[k].kind == Clause::Kind::Has)
            f(clauses[k], ix_.clauseHas[d][k]);
}

// Marking a pattern twice changes nothing.
void StringScan::mark(std::uint32_t p) {
    if (found_[p])
        return;
    found_[p] = 1;
    if (users_[p])
        --missing_;
    if (ix_.excludes[p])
        ruleOutBy(p);
}

// The survivors that say `not has` with pattern p are out: the patterns
// only they use need not be found any more.
void StringScan::ruleOutBy(std::uint32_t p) {
    for (std::size_t i = 0; i < survivors_.size(); ++i) {
        if (ruledOut_[i])
            continue;
        bool excluded = false;
        forEachHas(survivors_[i], [&](const Clause& c, std::uint32_t q) {
            excluded = excluded || (q == p && c.mode == Clause::Mode::Not);
        });
        if (!excluded)
            continue;
        ruledOut_[i] = 1;
        forEachHas(survivors_[i], [&](const Clause&, std::uint32_t q) {
            // The ruled-out survivor gives up every has pattern it uses, including the pattern
            // that excluded it. missing_ drops only for an unfound pattern that has just lost its
            // last user.
            if (--users_[q] == 0 && !found_[q])
                --missing_;
        });
    }
}

void StringScan::scan(std::span<const std::uint8_t> d) {
    // Keyless patterns are marked as soon as the block is at least as long as the pattern.
    for (std::uint32_t p : ix_.keyless)
        if (d.size() >= ix_.hasPatterns[p].size())
            mark(p);
    if (missing_ == 0)
        return;
    ix_.ac.scan(d, [&](std::uint32_t id, std::size_t end) {
        const MatchIndex::HasKey& k = ix_.keys[id];
        // Patterns that no live survivor uses are not worth checking: the
        // keys of the whole package are in the automaton.
        if (found_[k.pattern] || users_[k.pattern] == 0)
            return true;
        // end is just past the key's last byte. For example, keySize 4 and end 10 give keyStart 6,
        // and with keyOffset 2 the full pattern is tested at 4. The >= test keeps that subtraction
        // from wrapping below zero.
        std::size_t keyStart = end - k.keySize;
        if (keyStart >= k.keyOffset &&
            ix_.hasPatterns[k.pattern].matchesAt(d, keyStart - k.keyOffset))
            mark(k.pattern);
        // The callback's result becomes false once no pattern in use is still missing.
        return missing_ > 0;
    });
}

} // namespace quarvex
