/*
 * Works out once per package what the Matcher needs for every file: definitions by leading byte,
 * the definitions with none, each definition's clause order by cost, and the distinct `has`
 * patterns with an Aho-Corasick automaton over one short key each. The constructor walks
 * definitions in package order, so order and clauseHas are indexed by definition number d.
 * addSearchKeys runs only after every pattern is collected, and ac.build() follows the last add.
 */
#include "engine/MatchIndex.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace quarvex {
namespace {

// For example, a 10-byte literal run puts only its first 6 bytes into the automaton.
constexpr std::size_t kMaxKeyLength = 6;

// Lower cost is checked first: fixed-offset compares 0, the shared `has` scan 1, range scans 2,
// ZIP entry names 3, gzip inflation 4, and any other kind, such as Text, 5.
int evidenceCost(Clause::Kind k) {
    switch (k) {
    case Clause::Kind::At:
    case Clause::Kind::End:
        return 0;
    case Clause::Kind::Has:
        return 1;
    case Clause::Kind::AtRange:
        return 2;
    case Clause::Kind::Entry:
        return 3;
    case Clause::Kind::GzAt:
    case Clause::Kind::GzHas:
        return 4;
    default:
        return 5;
    }
}

} // namespace

MatchIndex::MatchIndex(const std::vector<Definition>& defs) {
    // Equal patterns (bytes and flags alike) are searched for once.
    std::unordered_map<std::string, std::uint32_t> unique;
    // clauseHas is sized here, while order grows through emplace_back in orderClauses; both end
    // with one entry per definition.
    clauseHas.resize(defs.size());
    for (std::uint32_t d = 0; d < defs.size(); ++d) {
        const Definition& def = defs[d];
        indexLeadingByte(def, d);
        orderClauses(def);
        auto& ch = clauseHas[d];
        ch.assign(def.clauses.size(), 0);
        for (std::size_t k = 0; k < def.clauses.size(); ++k) {
            const Clause& c = def.clauses[k];
            if (c.kind != Clause::Kind::Has)
                continue;
            // Bytes and then flags form the key, so the same bytes matched with different flags,
            // such as NoCase, count as two patterns.
            std::string key(c.pattern.bytes.begin(), c.pattern.bytes.end());
            key.append(c.pattern.flags.begin(), c.pattern.flags.end());
            auto [it, fresh] =
                unique.emplace(std::move(key), static_cast<std::uint32_t>(hasPatterns.size()));
            if (fresh) {
                hasPatterns.push_back(c.pattern);
                // excludes grows alongside hasPatterns, so both share the pattern index.
                excludes.push_back(0);
            }
            // Clauses other than Has keep 0 in clauseHas; the Matcher reads this entry only for
            // Has clauses.
            ch[k] = it->second;
            // One `not has` in any definition marks the pattern for the whole package, even where
            // other definitions require it.
            if (c.mode == Clause::Mode::Not)
                excludes[it->second] = 1;
        }
    }
    addSearchKeys();
}

void MatchIndex::indexLeadingByte(const Definition& def, std::uint32_t d) {
    const Clause* lead = nullptr;
    // Only a required At clause at offset 0 whose first byte is not a wildcard can index the
    // definition, and the first such clause in clause order is the one used.
    for (const Clause& c : def.clauses)
        if (c.mode == Clause::Mode::Required && c.kind == Clause::Kind::At && c.from == 0 &&
            c.pattern.flags[0] != Pattern::Any) {
            lead = &c;
            break;
        }
    if (!lead) {
        unindexed.push_back(d);
        return;
    }
    std::uint8_t b = lead->pattern.bytes[0];
    std::uint8_t lower = foldCase(b);
    // A case-insensitive letter is filed under both cases; for example, a NoCase leading 'm' goes
    // under 'm' and under 'M' (lower - 32).
    if (lead->pattern.flags[0] == Pattern::NoCase && lower >= 'a' && lower <= 'z') {
        byFirstByte[lower].push_back(d);
        byFirstByte[lower - 32].push_back(d);
    } else {
        // Any other leading byte is filed as it stands, including a non-letter flagged NoCase.
        byFirstByte[b].push_back(d);
    }
}

void MatchIndex::orderClauses(const Definition& def) {
    // o starts as the identity order, and stable_sort keeps the file order among clauses of equal
    // cost.
    auto& o = order.emplace_back(def.clauses.size());
    for (std::size_t k = 0; k < o.size(); ++k)
        o[k] = static_cast<std::uint16_t>(k);
    std::stable_sort(o.begin(), o.end(), [&](std::uint16_t a, std::uint16_t b) {
        return evidenceCost(def.clauses[a].kind) < evidenceCost(def.clauses[b].kind);
    });
}

// The AC key of a pattern is the start of its longest run without
// wildcards; a hit is checked against the whole pattern. Short keys keep
// the transition table small enough to stay in cache during the scan.
void MatchIndex::addSearchKeys() {
    for (std::uint32_t p = 0; p < hasPatterns.size(); ++p) {
        const Pattern& pat = hasPatterns[p];
        std::size_t best = 0, bestLen = 0;
        for (std::size_t i = 0; i < pat.size();) {
            if (pat.flags[i] == Pattern::Any) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < pat.size() && pat.flags[j] != Pattern::Any)
                ++j;
            if (j - i > bestLen) {
                best = i;
                bestLen = j - i;
            }
            i = j;
        }
        // A pattern made only of wildcards has no key and is listed in keyless instead of going
        // into the automaton.
        if (bestLen == 0) {
            keyless.push_back(p);
            continue;
        }
        bestLen = std::min<std::size_t>(bestLen, kMaxKeyLength);
        // The automaton id is the pattern's position in keys, so a hit maps straight back to its
        // pattern and key offset.
        ac.add(std::span(pat.bytes).subspan(best, bestLen),
               static_cast<std::uint32_t>(keys.size()));
        keys.push_back({p, static_cast<std::uint32_t>(best), static_cast<std::uint32_t>(bestLen)});
    }
    ac.build();
}

} // namespace quarvex
