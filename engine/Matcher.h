// Ranks the definitions of a package against a file sample.
//
// Definitions are indexed by the first byte of their pattern at offset 0, so
// a file is only tested against the definitions that can start like it plus
// those without such a pattern; every `has` pattern of every definition is
// found in one pass over the bytes read. The index is built on first use and
// is read-only afterwards, so one Matcher serves many threads at once.
#pragma once

#include "engine/AhoCorasick.h"
#include "engine/FileSample.h"
#include "engine/Package.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quarvex {

struct Match {
    std::uint32_t definition; // index into the package's definitions
    std::uint64_t points;
};

class Matcher {
public:
    // Points per matched byte, by kind of evidence.
    static constexpr std::uint64_t kAtPoints = 10;
    static constexpr std::uint64_t kRangePoints = 6;
    static constexpr std::uint64_t kEndPoints = 8;
    static constexpr std::uint64_t kHasPoints = 4;
    static constexpr std::uint64_t kEntryPoints = 6;
    static constexpr std::uint64_t kTextPointsPerConfidence = 2;

    explicit Matcher(const Package& package);
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Candidates ranked by points, highest first; equal points keep the
    // package's order.
    std::vector<Match> match(const FileSample& sample) const;

private:
    struct HasKey {
        std::uint32_t pattern; // index into hasPatterns_
        std::uint32_t keyOffset;
        std::uint32_t keySize;
    };
    struct Index {
        std::array<std::vector<std::uint32_t>, 256> byFirstByte;
        std::vector<std::uint32_t> unindexed;
        std::vector<Pattern> hasPatterns;
        std::vector<HasKey> keys;           // AC id -> key
        std::vector<std::uint32_t> keyless; // patterns of wildcards only
        // clauseHas[d][k]: for a Has clause, its index into hasPatterns
        std::vector<std::vector<std::uint32_t>> clauseHas;
        // excludes[p]: some definition says `not has` with pattern p
        std::vector<std::uint8_t> excludes;
        // order[d]: definition d's clauses, cheapest test first, so costly
        // evidence (text classes, inflating) is only sought when the rest holds
        std::vector<std::vector<std::uint16_t>> order;
        AhoCorasick ac;
    };

    void buildIndex() const;

    const Package& package_;
    mutable std::once_flag built_;
    mutable Index index_;
};

} // namespace quarvex
