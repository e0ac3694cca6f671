// One file type as the engine matches it: texts shown to the user and the
// evidence that makes a file a candidate.
#pragma once

#include "engine/Pattern.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvex {

// How much of a file the engine reads: the first block and the last few KiB.
inline constexpr std::uint32_t kHeadSize = 64 * 1024;
inline constexpr std::uint32_t kTailSize = 4 * 1024;
// How much of a large ZIP archive's central directory is read for `entry` lines.
inline constexpr std::uint32_t kDirectorySize = 64 * 1024;
// How much decompressed data of a gzip stream `gz` lines look at.
inline constexpr std::uint32_t kInflateSize = 4 * 1024;
// Limits that the parser and the package loader enforce.
inline constexpr std::uint32_t kMaxPatternSize = 1024;
inline constexpr std::uint32_t kMaxClauses = 64;
inline constexpr std::uint32_t kMaxTextSize = 8192; // type, ext and mime texts
inline constexpr std::uint32_t kMaxWeight = 100;

struct Clause {
    enum class Kind : std::uint8_t {
        At,      // pattern at offset `from`
        AtRange, // pattern starting anywhere in [from, to]
        End,     // pattern `from` bytes before the end of the file
        Has,     // pattern anywhere in the bytes read
        Text,    // the text classifier reports class `text`
        Entry,   // a ZIP entry name starts with the pattern
        GzAt,    // pattern at offset `from` of the decompressed gzip data
        GzHas,   // pattern anywhere in the decompressed gzip data
        Last = GzHas
    };
    enum class Mode : std::uint8_t { Required, Optional, Not, Last = Not };

    Kind kind = Kind::At;
    Mode mode = Mode::Required;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    Pattern pattern;
    std::string text;

    bool operator==(const Clause&) const = default;
};

struct Definition {
    std::string type;
    std::string ext;
    std::string mime;
    std::uint32_t weight = 1;
    std::vector<Clause> clauses;

    bool operator==(const Definition&) const = default;
};

// Checks the limits above (offsets inside the bytes read, sizes, counts).
// Returns an empty string when the clause is sound, else what is wrong.
std::string checkClause(const Clause& c);

} // namespace quarvex
