#include "engine/Containers.h"

#include "engine/ByteReader.h"
#include "engine/Definition.h"

#include <algorithm>
#include <string_view>
#include <zlib.h>

namespace quarvex {
namespace {

constexpr std::uint8_t kLocalHeader[] = {'P', 'K', 3, 4};
constexpr std::uint8_t kDirectoryHeader[] = {'P', 'K', 1, 2};
constexpr std::uint8_t kEndRecord[] = {'P', 'K', 5, 6};
constexpr std::uint8_t kGzipHeader[] = {0x1F, 0x8B};

// Moves to the next header after a record: the one where the record ends,
// or else the next signature after it (a data descriptor, a member whose
// size is only known from the directory). Each step goes forward, so a
// block is walked once whatever its headers claim.
bool nextHeader(ByteReader& r, std::span<const std::uint8_t> signature) {
    return r.ok() && r.seekTo(signature);
}

void addName(ByteReader& r, std::size_t length, std::vector<std::span<const std::uint8_t>>& names) {
    // A name cut by the end of the block is left out.
    if (length > 0 && length <= r.left() && names.size() < kMaxEntryNames)
        names.push_back(r.data().subspan(r.pos(), length));
}

// The local file headers of the first block, header to header by their sizes.
void localHeaderNames(std::span<const std::uint8_t> block,
                      std::vector<std::span<const std::uint8_t>>& names) {
    ByteReader r(block);
    if (!r.seekTo(kLocalHeader))
        return;
    while (names.size() < kMaxEntryNames) {
        r.skip(6);
        const unsigned flags = r.u16();
        r.skip(10);
        const std::uint32_t packed = r.u32();
        r.skip(4);
        const std::size_t nameLength = r.u16();
        const std::size_t extraLength = r.u16();
        if (!r.ok())
            return;
        addName(r, nameLength, names);
        r.skip(nameLength + extraLength);
        // A streamed member (sizes after the data) or a ZIP64 one: the next
        // header is found by its signature.
        const bool sized = (!(flags & 8) || packed != 0) && packed != 0xFFFFFFFF;
        if (sized)
            r.skip(packed);
        if (!nextHeader(r, kLocalHeader))
            return;
    }
}

// The central directory records in a block (the tail or the directory read
// for a large archive), record to record by their sizes.
void directoryNames(std::span<const std::uint8_t> block,
                    std::vector<std::span<const std::uint8_t>>& names) {
    ByteReader r(block);
    if (!r.seekTo(kDirectoryHeader))
        return;
    while (names.size() < kMaxEntryNames) {
        r.skip(28);
        const std::size_t nameLength = r.u16();
        const std::size_t extraLength = r.u16();
        const std::size_t commentLength = r.u16();
        r.skip(12);
        if (!r.ok())
            return;
        addName(r, nameLength, names);
        r.skip(nameLength + extraLength + commentLength);
        if (!nextHeader(r, kDirectoryHeader))
            return;
    }
}

// Inflates the start of a deflate stream (windowBits as zlib takes them: raw,
// or gzip-wrapped) into at most kInflateSize bytes appended to out; appends
// nothing when the data does not decompress.
void inflatePrefix(std::span<const std::uint8_t> in, int windowBits,
                   std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return;
    std::size_t start = out.size();
    out.resize(start + kInflateSize);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data() + start;
    z.avail_out = kInflateSize;
    int rc = inflate(&z, Z_SYNC_FLUSH);
    std::size_t produced = kInflateSize - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        produced = 0;
    out.resize(start + produced);
}

} // namespace

bool findZipDirectory(std::span<const std::uint8_t> tail, std::uint64_t fileSize,
                      std::uint64_t& offset, std::uint64_t& size) {
    if (tail.size() < 22)
        return false;
    for (std::size_t p = tail.size() - 22 + 1; p-- > 0;) {
        ByteReader r(tail, p);
        if (!r.startsWith(kEndRecord))
            continue;
        r.skip(12);
        size = r.u32();
        offset = r.u32();
        return size > 0 && offset < fileSize && size <= fileSize - offset;
    }
    return false;
}

std::vector<std::span<const std::uint8_t>> zipEntryNames(const FileSample& s) {
    std::vector<std::span<const std::uint8_t>> names;
    localHeaderNames(s.head, names);
    directoryNames(s.tail, names);
    directoryNames(s.directory, names);
    return names;
}

std::vector<std::uint8_t> inflateGzipHead(const FileSample& s) {
    std::vector<std::uint8_t> out;
    if (s.head.size() >= 18 && ByteReader(s.head).startsWith(kGzipHeader))
        inflatePrefix(s.head, 16 + MAX_WBITS, out);
    return out;
}

std::vector<std::uint8_t> inflateTellingMembers(const FileSample& s) {
    static constexpr std::string_view kTelling[] = {"[Content_Types].xml", "mimetype",
                                                    "META-INF/manifest.xml"};
    bool inflated[std::size(kTelling)] = {};
    std::vector<std::uint8_t> out;
    ByteReader r(s.head);
    for (int members = 0; members < 64 && r.startsWith(kLocalHeader); ++members) {
        r.skip(6);
        const unsigned flags = r.u16();
        const unsigned method = r.u16();
        r.skip(8);
        const std::uint32_t packed = r.u32();
        r.skip(4);
        const std::size_t nameLen = r.u16();
        const std::size_t extraLen = r.u16();
        const std::string_view name = r.text(nameLen);
        r.skip(extraLen);
        if (!r.ok())
            break;
        // A member's data ends where its size says, or, when the size only
        // follows the data, at the next member's header; so members never
        // share input however many there are.
        const std::size_t data = r.pos();
        const bool sized = !(flags & 8) || packed != 0;
        if (sized)
            r.seek(data + packed);
        else
            r.seekTo(kLocalHeader);
        const std::size_t end = std::min(r.size(), sized ? data + packed : r.pos());
        const auto* telling = std::find(std::begin(kTelling), std::end(kTelling), name);
        // Each telling member once: a package has one of each.
        if (telling != std::end(kTelling) && method == 8 && !inflated[telling - kTelling]) {
            inflated[telling - kTelling] = true;
            inflatePrefix(std::span<const std::uint8_t>(s.head).subspan(data, end - data),
                          -MAX_WBITS, out);
        }
    }
    return out;
}

} // namespace quarvex
