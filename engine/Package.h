// The compiled definitions package (defs.qpk): a header with magic, format
// version, definition count, payload size, CRC-32 (of the whole file with
// this field as zero) and model size, then one record per definition and the
// text classifier's model blob.
//
// The package arrives over plain HTTP, so load() trusts nothing: every
// length, offset and count is checked before use. A package whose header or
// checksum is wrong loads as nothing; a record that does not hold up is
// skipped, so the package loads as what it validly holds.
#pragma once

#include "engine/Definition.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quarvex {

struct Package {
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 32;
    static constexpr std::uint32_t kMaxDefinitions = 100000;

    std::vector<Definition> definitions;
    std::vector<std::uint8_t> textModel;

    std::vector<std::uint8_t> serialize() const;
    static Package load(std::span<const std::uint8_t> bytes);
    // An unreadable file loads as nothing; error (when given) says why.
    static Package loadFile(const std::filesystem::path& path, std::string* error = nullptr);
};

} // namespace quarvex
