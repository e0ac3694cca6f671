// What the matcher works out once per package: definitions by their leading
// byte, every distinct `has` pattern with its search key, and each
// definition's clauses in the order they are cheapest to check.
#pragma once

#include "engine/AhoCorasick.h"
#include "engine/Definition.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quarvex {

struct MatchIndex {
    struct HasKey {
        std::uint32_t pattern; // index into hasPatterns
        std::uint32_t keyOffset;
        std::uint32_t keySize;
    };

    explicit MatchIndex(const std::vector<Definition>& definitions);

    // Definitions whose pattern at offset 0 starts with the byte; those
    // without such a pattern are unindexed and tried on every file.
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

private:
    void indexLeadingByte(const Definition& def, std::uint32_t d);
    void orderClauses(const Definition& def);
    void addSearchKeys();
};

} // namespace quarvex
