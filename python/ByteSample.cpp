/*
 * Builds a FileSample from bytes in memory: the head up to kHeadSize, the tail up to kTailSize,
 * and a ZIP central directory located from the tail.
 */
#include "python/ByteSample.h"

#include "engine/Containers.h"
#include "engine/Definition.h"

#include <algorithm>

namespace quarvex::python {

FileSample sampleOfBytes(const std::uint8_t* data, std::size_t size) {
    FileSample s;
    s.size = size;
    s.head.assign(data, data + std::min<std::size_t>(size, kHeadSize));
    std::size_t tailSize = std::min<std::size_t>(size, kTailSize);
    s.tail.assign(data + size - tailSize, data + size);
    std::uint64_t dirOffset = 0, dirSize = 0;
    // The directory is copied only when it starts past the head, and only up to kDirectorySize
    // bytes of it.
    if (size > kHeadSize && findZipDirectory(s.tail, size, dirOffset, dirSize) &&
        dirOffset >= kHeadSize) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(dirSize, kDirectorySize));
        s.directory.assign(data + dirOffset, data + dirOffset + n);
    }
    return s;
}

} // namespace quarvex::python
