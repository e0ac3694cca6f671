// What the engine reads inside ZIP archives: real archives give their entry
// names, crafted blocks of false headers give no more names than bytes.
#include "engine/Containers.h"
#include "EngineFixtures.h"
#include "engine/Engine.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <zlib.h>

using namespace quarvex;
using test::Bytes;

namespace {

Bytes readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A 64 KiB block with a header signature every `stride` bytes; when
// `nameAt` is given, each header's name length (at that offset in the
// header) reaches to the end of the block.
Bytes falseHeaders(std::uint8_t kind, std::size_t stride, std::size_t nameLengthAt = 0,
                   std::size_t headerSize = 0) {
    Bytes b(64 * 1024, 0);
    for (std::size_t p = 0; p + 4 <= b.size(); p += stride) {
        const std::uint8_t sig[] = {'P', 'K', kind, static_cast<std::uint8_t>(kind + 1)};
        std::copy(std::begin(sig), std::end(sig), b.begin() + static_cast<std::ptrdiff_t>(p));
    }
    for (std::size_t p = 0; nameLengthAt && p + headerSize <= b.size(); p += stride)
        put16(b, p + nameLengthAt,
              static_cast<std::uint16_t>(std::min<std::size_t>(b.size() - p - headerSize, 0xFFFF)));
    return b;
}

// The names must be slices of the sample's blocks that share no byte: then
// what the names cost is bounded by what was read, whatever the headers say.
void expectDisjointSlices(const FileSample& s,
                          const std::vector<std::span<const std::uint8_t>>& names,
                          const std::string& what) {
    std::size_t total = 0;
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> ranges;
    for (const auto& n : names) {
        bool inside = false;
        for (const auto* block : {&s.head, &s.tail, &s.directory})
            inside = inside || (!block->empty() && n.data() >= block->data() &&
                                n.data() + n.size() <= block->data() + block->size());
        EXPECT_TRUE(inside) << what << ": a name outside the bytes read";
        ranges.emplace_back(n.data(), n.data() + n.size());
        total += n.size();
    }
    std::sort(ranges.begin(), ranges.end());
    std::size_t overlapping = 0;
    for (std::size_t i = 1; i < ranges.size(); ++i)
        overlapping += ranges[i - 1].second > ranges[i].first;
    EXPECT_EQ(overlapping, 0u) << what << ": names that share bytes";
    EXPECT_LE(total, s.head.size() + s.tail.size() + s.directory.size()) << what;
    EXPECT_LE(names.size(), kMaxEntryNames) << what;
}

std::set<std::string> asStrings(const std::vector<std::span<const std::uint8_t>>& names) {
    std::set<std::string> out;
    for (const auto& n : names)
        out.emplace(n.begin(), n.end());
    return out;
}

// Raw deflate data (as in a ZIP member) of the given text.
Bytes deflateRaw(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A ZIP local header with sizes, for a deflated member, then its data.
void appendMember(Bytes& zip, const std::string& name, const Bytes& packed) {
    Bytes h(30, 0);
    const std::uint8_t sig[] = {'P', 'K', 3, 4};
    std::copy(std::begin(sig), std::end(sig), h.begin());
    put16(h, 4, 20);
    put16(h, 8, 8); // deflate
    put16(h, 18, static_cast<std::uint16_t>(packed.size()));
    put16(h, 26, static_cast<std::uint16_t>(name.size()));
    zip.insert(zip.end(), h.begin(), h.end());
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), packed.begin(), packed.end());
}

} // namespace

TEST(Containers, CraftedHeadersGiveNoMoreNameBytesThanTheBlocksHold) {
    struct Case {
        const char* what;
        Bytes head;
        Bytes directory;
    };
    const Case cases[] = {
        {"local headers every 7 bytes, names to the end", falseHeaders(3, 7, 26, 30), {}},
        {"local header signatures back to back", falseHeaders(3, 4), {}},
        {"directory records every 11 bytes, names to the end", {'x'}, falseHeaders(1, 11, 28, 46)},
        {"directory signatures back to back", {'x'}, falseHeaders(1, 4)},
    };
    for (const Case& c : cases) {
        FileSample s = FileSample::fromBytes(c.head);
        s.directory = c.directory;
        expectDisjointSlices(s, zipEntryNames(s), c.what);
    }
}

TEST(Containers, EntryNamesOfARealArchiveComeFromItsHeadersAndDirectory) {
    test::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"mimetype", "application/x-sample"},
        {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
        {"data/a.bin", std::string(3000, 'a')},
        {"data/b.txt", "PK\x03\x04 is no header inside a member"},
    };
    for (bool store : {true, false}) {
        test::writeZip(dir / "a.zip", entries, store);
        FileSample s = FileSample::fromBytes(readAll(dir / "a.zip"));
        const auto names = zipEntryNames(s);
        expectDisjointSlices(s, names, store ? "stored" : "deflated");
        EXPECT_EQ(asStrings(names), (std::set<std::string>{"mimetype", "META-INF/MANIFEST.MF",
                                                           "data/a.bin", "data/b.txt"}));
        // Once from its local header, once from its directory record.
        EXPECT_EQ(names.size(), 2 * entries.size());
    }
}

TEST(Containers, AnArchiveStoredInsideAnotherDoesNotLendItsEntries) {
    // A Java archive stored as a member of a plain ZIP archive, followed by
    // enough of another member that the tail shows only the outer directory.
    test::TempDir dir;
    test::writeZip(dir / "inner.jar", {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                                       {"a/B.class", "\xCA\xFE\xBA\xBE"}});
    const Bytes inner = readAll(dir / "inner.jar");
    test::writeZip(dir / "outer.zip",
                   {{"inner.jar", std::string(inner.begin(), inner.end())},
                    {"padding.txt", std::string(8000, 'x')}},
                   /*store=*/true);
    Engine engine(test::corePackage());
    const Identification outer = engine.identifyFile((dir / "outer.zip").string());
    ASSERT_TRUE(outer.ok);
    ASSERT_FALSE(outer.candidates.empty());
    EXPECT_EQ(outer.candidates[0].type, "ZIP archive");
    for (const Candidate& c : outer.candidates)
        EXPECT_NE(c.type, "Java archive");
    // The inner archive on its own is what it is.
    const Identification jar = engine.identifyFile((dir / "inner.jar").string());
    ASSERT_TRUE(jar.ok);
    ASSERT_FALSE(jar.candidates.empty());
    EXPECT_EQ(jar.candidates[0].type, "Java archive");
}

TEST(Containers, TellingMembersAreInflatedOnceEach) {
    // A real package: the mimetype's text is searched.
    test::TempDir dir;
    const std::string type = "application/vnd.oasis.opendocument.text";
    test::writeZip(dir / "a.odt", {{"mimetype", type + std::string(200, ' ')},
                                   {"META-INF/manifest.xml", "<manifest:manifest/>"},
                                   {"content.xml", "<office:document-content/>"}});
    const Bytes odt = inflateTellingMembers(FileSample::fromBytes(readAll(dir / "a.odt")));
    const std::string text(odt.begin(), odt.end());
    EXPECT_NE(text.find(type), std::string::npos);
    EXPECT_NE(text.find("<manifest:manifest/>"), std::string::npos);
    EXPECT_EQ(text.find("<office:document-content/>"), std::string::npos);

    // A crafted one: 64 members named "mimetype", each a few bytes that
    // inflate to more than kInflateSize. Only the first is inflated.
    Bytes zip;
    const Bytes packed = deflateRaw(std::string(2 * kInflateSize, 'a'));
    for (int i = 0; i < 64; ++i)
        appendMember(zip, "mimetype", packed);
    ASSERT_LT(zip.size(), kHeadSize);
    const Bytes crafted = inflateTellingMembers(FileSample::fromBytes(zip));
    EXPECT_EQ(crafted.size(), kInflateSize);
    EXPECT_EQ(std::count(crafted.begin(), crafted.end(), 'a'), kInflateSize);
}

TEST(Containers, BytesInMemoryGiveTheSampleOfTheFileHoldingThem) {
    test::TempDir dir;
    // Stored members, so the sizes are what they say: a small archive, one
    // whose directory starts inside the first block, one whose directory lies
    // past it, and a file that is no archive.
    const std::string big(kHeadSize + 5000, 'b');
    test::writeZip(dir / "small.zip", {{"a.txt", "a"}}, /*store=*/true);
    test::writeZip(dir / "edge.zip", {{"a.bin", std::string(kHeadSize - 60, 'e')}}, true);
    test::writeZip(dir / "large.zip", {{"a.bin", big}, {"b.txt", "b"}}, true);
    { std::ofstream(dir / "plain.bin", std::ios::binary) << big; }
    for (const char* name : {"small.zip", "edge.zip", "large.zip", "plain.bin"}) {
        SCOPED_TRACE(name);
        FileSample onDisk;
        std::string error;
        ASSERT_TRUE(FileSample::read((dir / name).string(), onDisk, error)) << error;
        const FileSample inMemory = FileSample::fromBytes(readAll(dir / name));
        EXPECT_EQ(inMemory.size, onDisk.size);
        EXPECT_EQ(inMemory.head, onDisk.head);
        EXPECT_EQ(inMemory.tail, onDisk.tail);
        EXPECT_EQ(inMemory.directory, onDisk.directory);
        EXPECT_EQ(onDisk.directory.empty(), std::string(name) != "large.zip");
    }
}
