#include "python/ByteSample.h"

#include "engine/Definition.h"

#include <algorithm>

namespace quarvex::python {
namespace {

// The central directory named by the end-of-directory record in the tail,
// searched backwards past a comment as FileSample::read does.
bool zipDirectory(const std::vector<std::uint8_t>& tail, std::uint64_t fileSize,
                  std::uint64_t& offset, std::uint64_t& size) {
    if (tail.size() < 22)
        return false;
    for (std::size_t p = tail.size() - 22 + 1; p-- > 0;) {
        if (tail[p] != 'P' || tail[p + 1] != 'K' || tail[p + 2] != 5 || tail[p + 3] != 6)
            continue;
        auto u32 = [&](std::size_t at) {
            return std::uint64_t(tail[at]) | (std::uint64_t(tail[at + 1]) << 8) |
                   (std::uint64_t(tail[at + 2]) << 16) | (std::uint64_t(tail[at + 3]) << 24);
        };
        size = u32(p + 12);
        offset = u32(p + 16);
        return size > 0 && offset < fileSize && size <= fileSize - offset;
    }
    return false;
}

} // namespace

FileSample sampleOfBytes(const std::uint8_t* data, std::size_t size) {
    FileSample s;
    s.size = size;
    s.head.assign(data, data + std::min<std::size_t>(size, kHeadSize));
    std::size_t tailSize = std::min<std::size_t>(size, kTailSize);
    s.tail.assign(data + size - tailSize, data + size);
    std::uint64_t dirOffset = 0, dirSize = 0;
    if (size > kHeadSize && zipDirectory(s.tail, size, dirOffset, dirSize) &&
        dirOffset >= kHeadSize) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(dirSize, kDirectorySize));
        s.directory.assign(data + dirOffset, data + dirOffset + n);
    }
    return s;
}

} // namespace quarvex::python
