// A byte pattern from the definition sources: fixed bytes, any-byte
// wildcards and ASCII letters matched without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

struct Pattern {
    enum Flag : std::uint8_t { Exact = 0, Any = 1, NoCase = 2 };

    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> flags; // one Flag per byte

    std::size_t size() const { return bytes.size(); }
    // Bytes that are not wildcards: what the points are counted from.
    std::size_t fixedCount() const;
    bool matchesAt(std::span<const std::uint8_t> data, std::size_t pos) const;
    // Finds the first occurrence in data, or npos.
    std::size_t find(std::span<const std::uint8_t> data) const;
    // The source form of the pattern, as parsePattern reads it.
    std::string toSource() const;

    bool operator==(const Pattern&) const = default;
};

std::uint8_t foldCase(std::uint8_t c);

// Parses the source form (`4D 5A ?? "text" i"text"`). On failure returns
// false and sets error to a message without file and line.
bool parsePattern(std::string_view text, Pattern& out, std::string& error);

} // namespace quarvex
