// Helpers for the engine tests: temporary folders, files written byte by
// byte, real ZIP archives made with libzip, and the package built from the
// project's own core definition sources.
#pragma once

#include "engine/Package.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quarvex::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s);
void writeFile(const std::filesystem::path& p, const Bytes& content);
void writeFile(const std::filesystem::path& p, const std::string& content);

// A small valid PNG (1x1 grey), written out chunk by chunk.
Bytes pngImage();
// A ZIP archive with the given entries (name, content), stored when `store`.
void writeZip(const std::filesystem::path& p,
              const std::vector<std::pair<std::string, std::string>>& entries, bool store = false);

// Definitions from defs/src/core-*.qdef, parsed by the real parser.
Package corePackage();

} // namespace quarvex::test
