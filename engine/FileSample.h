// The bytes of a file the matcher looks at: the first block and the last few
// KiB, read with bounded reads. Special files are recognised by their kind and
// never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvex {

struct FileSample {
    enum class Kind { Regular, Directory, Fifo, CharDevice, BlockDevice, Socket, Other };

    Kind kind = Kind::Regular;
    std::uint64_t size = 0;
    std::vector<std::uint8_t> head; // the first min(size, kHeadSize) bytes
    std::vector<std::uint8_t> tail; // the last min(size, kTailSize) bytes
    // For a ZIP archive larger than the two blocks: its central directory
    // (at most kDirectorySize bytes of it), found through the end record in the tail.
    std::vector<std::uint8_t> directory;

    // Fills the sample from the file at path. Returns false with error set
    // when the file cannot be examined (missing, no permission, read error).
    static bool read(const std::string& path, FileSample& out, std::string& error);
    // The sample read() takes of a file holding exactly these bytes.
    static FileSample fromBytes(const std::uint8_t* data, std::size_t size);
    static FileSample fromBytes(const std::vector<std::uint8_t>& content) {
        return fromBytes(content.data(), content.size());
    }
};

} // namespace quarvex
