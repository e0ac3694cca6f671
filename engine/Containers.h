// A look inside the containers a file may be: the entry names and central
// directory of a ZIP archive, the start of a gzip stream and the ZIP members
// whose text tells an archive's kind. Only the bytes of the sample are
// examined, every one of them through ByteReader.
#pragma once

#include "engine/FileSample.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quarvex {

// Where a ZIP archive's central directory lies, from the end-of-directory
// record in the tail (searched backwards past a comment of up to 4 KiB).
bool findZipDirectory(std::span<const std::uint8_t> tail, std::uint64_t fileSize,
                      std::uint64_t& offset, std::uint64_t& size);

// Most entry names zipEntryNames gives.
inline constexpr std::size_t kMaxEntryNames = 4096;

// Entry names of a ZIP archive as far as the bytes read show them: the local
// file headers in the first block, the central directory records in the tail
// and in the directory read for a large archive. Headers are followed by
// the sizes they give, so each byte of the sample belongs to one name at
// most; the names point into the sample, nothing is copied.
std::vector<std::span<const std::uint8_t>> zipEntryNames(const FileSample& s);

// The first kInflateSize bytes of a gzip stream's decompressed data; empty
// when the sample is no gzip stream or does not decompress.
std::vector<std::uint8_t> inflateGzipHead(const FileSample& s);

// The small members of a ZIP package whose text tells its kind: the content
// types of Office Open XML, the mimetype and manifest of OpenDocument. When
// they are deflated and start in the first block, the start of their text is
// returned, one after the other; each name once, so at most three times
// kInflateSize bytes.
std::vector<std::uint8_t> inflateTellingMembers(const FileSample& s);

} // namespace quarvex
