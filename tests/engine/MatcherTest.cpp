/*
 * Tests the matching engine from definitions to ranked candidates. Definitions come either from
 * the project's core package or from small sources parsed inline by SourceParser; an Engine built
 * from them identifies files written into a temporary folder, or byte samples given directly. The
 * checks cover the order, points and presence of candidates: children outranking their parent,
 * which parts of a file are read, ZIP directories and deflated members, the one-pass pattern
 * search, scoring rules and ties, concurrent use, and text classification. The CoreDefinitions
 * fixture builds one shared Engine per suite and gives each test its own TempDir.
 */
#include "EngineFixtures.h"
#include "engine/Engine.h"
#include "engine/SourceParser.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <zlib.h>

using namespace quarvex;
using test::Bytes;

namespace {

// finish runs after parse so that checks spanning all definitions, such as duplicate names, are
// reported too. Each parser error becomes a non-fatal failure, and the package is still built from
// whatever definitions were parsed.
Package packageFrom(const std::string& source) {
    SourceParser p;
    p.parse(source, "test.qdef");
    p.finish();
    for (const auto& e : p.errors())
        ADD_FAILURE() << e.toString();
    Package pkg;
    for (const auto& sd : p.definitions())
        pkg.definitions.push_back(sd.def);
    return pkg;
}

// Keeps the candidates' order, so comparing the result against a literal list also checks the
// ranking.
std::vector<std::string> types(const std::vector<Candidate>& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs)
        out.push_back(c.type);
    return out;
}

// A return of 0 is read by the tests as "not a candidate", since a missing type also yields 0.
std::uint64_t pointsOf(const std::vector<Candidate>& cs, const std::string& type) {
    for (const auto& c : cs)
        if (c.type == type)
            return c.points;
    return 0;
}

// The shared Engine is built once in SetUpTestSuite and deleted in TearDownTestSuite, because
// corePackage parses every core source. It is static, so all tests in the suite use the same
// instance. dir_ is an ordinary member, so each test gets a fresh folder.
class CoreDefinitions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine_ = new Engine(test::corePackage()); }
    static void TearDownTestSuite() { delete engine_; }
    // EXPECT_TRUE rather than ASSERT keeps the test running with an empty list. The callers'
    // ASSERT_FALSE on emptiness then stops them.
    std::vector<Candidate> identify(const std::filesystem::path& p) {
        Identification r = engine_->identifyFile(p.string());
        EXPECT_TRUE(r.ok) << p << ": " << r.error;
        return r.candidates;
    }
    static Engine* engine_;
    test::TempDir dir_;
};
// Stays null until SetUpTestSuite runs.
Engine* CoreDefinitions::engine_ = nullptr;

} // namespace

TEST_F(CoreDefinitions, PngWrittenByteByByteIsNamedAndAWholeOneOutscoresACutOne) {
    Bytes png = test::pngImage();
    test::writeFile(dir_ / "a.png", png);
    auto whole = identify(dir_ / "a.png");
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole[0].type, "Portable Network Graphics");
    EXPECT_EQ(whole[0].ext, "PNG");

    // A PNG file ends with the IEND chunk: 4 length bytes, 4 type bytes, no data and a 4-byte CRC,
    // which makes 12 bytes. Cutting them removes evidence at the file's end, while the signature
    // at offset 0 still names the type.
    png.resize(png.size() - 12); // without the IEND chunk
    test::writeFile(dir_ / "cut.png", png);
    auto cut = identify(dir_ / "cut.png");
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut[0].type, "Portable Network Graphics");
    EXPECT_LT(cut[0].points, whole[0].points);
}

TEST_F(CoreDefinitions, SpecificZipChildrenOutrankTheirGenericParent) {
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, std::string>> entries;
        bool store;
        const char* expected;
    };
    // JAR manifest text with CRLF line ends and the blank line that closes its main section.
    const std::string manifest = "Manifest-Version: 1.0\r\nCreated-By: test\r\n\r\n";
    // store is true only for the EPUB and OpenDocument cases. Their mimetype member is then kept
    // uncompressed, so its text lies in the raw bytes right after the first local header.
    const Case cases[] = {
        {"plain.zip",
         {{"readme.txt", "hello"}, {"data/x.bin", std::string(300, 'x')}},
         false,
         "ZIP archive"},
        {"app.jar",
         {{"META-INF/MANIFEST.MF", manifest}, {"a/B.class", "\xCA\xFE\xBA\xBE"}},
         false,
         "Java archive"},
        {"doc.docx",
         {{"[Content_Types].xml", "<Types/>"},
          {"_rels/.rels", "<Relationships/>"},
          {"word/document.xml", "<w/>"}},
         false,
         "Microsoft Word document (Open XML)"},
        {"book.xlsx",
         {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<wb/>"}},
         false,
         "Microsoft Excel workbook (Open XML)"},
        {"app.apk",
         {{"AndroidManifest.xml", "bin"},
          {"classes.dex", "dex\n035"},
          {"META-INF/MANIFEST.MF", manifest}},
         false,
         "Android application package"},
        {"book.epub",
         {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", "<container/>"}},
         true,
         "EPUB e-book"},
        {"text.odt",
         {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<c/>"}},
         true,
         "OpenDocument text"},
    };
    // For each case, the expected type must rank first and "ZIP archive" must keep nonzero points.
    // A child type must also score strictly above that parent.
    for (const Case& c : cases) {
        test::writeZip(dir_ / c.file, c.entries, c.store);
        auto cs = identify(dir_ / c.file);
        ASSERT_FALSE(cs.empty()) << c.file;
        EXPECT_EQ(cs[0].type, c.expected) << c.file;
        std::uint64_t zip = pointsOf(cs, "ZIP archive");
        EXPECT_GT(zip, 0u) << c.file << ": the parent stays a candidate";
        // For plain.zip the top candidate is the parent itself, so there is nothing to outrank.
        if (std::string(c.expected) != "ZIP archive") {
            EXPECT_GT(cs[0].points, zip) << c.file;
        }
    }
}

TEST_F(CoreDefinitions, EntryNamesOfALargeArchiveComeFromItsCentralDirectory) {
    // The manifest's local header lies past the first block and its
    // directory entry before the last block: only the directory shows it.
    std::mt19937 rng(3);
    // 100000 random bytes, stored uncompressed, push every later member's local header that far
    // into the file. The fixed seed makes the archive the same on every run.
    std::string noise(100000, '\0');
    for (auto& c : noise)
        c = static_cast<char>(rng());
    std::vector<std::pair<std::string, std::string>> entries = {{"big.bin", noise}};
    // 400 small members with long names grow the central directory. The manifest is inserted at i
    // == 200, so its directory record lands in the middle of the directory rather than near its
    // end.
    for (int i = 0; i < 400; ++i) {
        if (i == 200)
            entries.push_back({"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"});
        entries.push_back({"padding/entry-" + std::to_string(i) + "-with-a-longer-name.txt", "x"});
    }
    test::writeZip(dir_ / "large.jar", entries, true);
    // Guards the premise: the archive is more than two head blocks long, so neither the first
    // block nor the tail can hold the manifest's local header.
    ASSERT_GT(std::filesystem::file_size(dir_ / "large.jar"), 2u * kHeadSize);
    auto cs = identify(dir_ / "large.jar");
    ASSERT_FALSE(cs.empty());
    EXPECT_EQ(cs[0].type, "Java archive");
}

TEST_F(CoreDefinitions, SvgOutranksXmlAndCompressedTarIsToldFromPlainGzip) {
    test::writeFile(dir_ / "a.xml", "<?xml version=\"1.0\"?>\n<note><to>x</to></note>\n");
    test::writeFile(dir_ / "a.svg",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>\n");
    auto xml = identify(dir_ / "a.xml");
    auto svg = identify(dir_ / "a.svg");
    ASSERT_FALSE(xml.empty());
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(xml[0].type, "XML document");
    EXPECT_EQ(svg[0].type, "Scalable Vector Graphics");
    // The SVG file still lists the XML parent as a candidate, just ranked below the child.
    EXPECT_GT(pointsOf(svg, "XML document"), 0u);

    // A one-member tar: header block with "ustar" at 257, then gzip-compressed.
    std::string tar(1024, '\0');
    tar.replace(0, 5, "a.txt");
    // The length 8 is needed because the literal holds an embedded NUL. Without it the string
    // would stop after "ustar", and the "00" version would not be written. Offsets 257 to 264 are
    // the ustar magic and version fields.
    tar.replace(257, 8,
                std::string("ustar\0"
                            "00",
                            8));
    // Writes data through zlib's gzip file interface, so the result is a gzip stream whose
    // decompressed content is data.
    auto gzipTo = [&](const std::filesystem::path& p, const std::string& data) {
        gzFile g = gzopen(p.c_str(), "wb");
        gzwrite(g, data.data(), static_cast<unsigned>(data.size()));
        gzclose(g);
    };
    gzipTo(dir_ / "a.tar.gz", tar);
    // 1024 copies of 'q' have no ustar magic once decompressed, so only the generic gzip type
    // should match.
    gzipTo(dir_ / "a.txt.gz", std::string(1024, 'q'));
    auto tgz = identify(dir_ / "a.tar.gz");
    auto gz = identify(dir_ / "a.txt.gz");
    ASSERT_FALSE(tgz.empty());
    ASSERT_FALSE(gz.empty());
    EXPECT_EQ(tgz[0].type, "TAR archive, gzip-compressed");
    EXPECT_EQ(gz[0].type, "GZIP compressed data");
    // Zero points means the tar-in-gzip type is not a candidate at all for plain gzip.
    EXPECT_EQ(pointsOf(gz, "TAR archive, gzip-compressed"), 0u);
}

// Cases: 1000 bytes with the marker at 10 is found. For 200000-byte files, the marker is found at
// 100 (first block) and at 199980, where it ends 7 bytes before the end (tail). It is not found at
// 100000 (middle), nor at 65531, where the 13-byte marker straddles byte 65536 and is whole in
// neither region.
TEST(Matcher, ReadsOnlyTheFirstBlockAndTheTail) {
    Package pkg = packageFrom(R"(
type = Marker
ext = M
mime = a/m
has = "MARKER-STRING"
)");
    Engine engine(std::move(pkg));
    test::TempDir dir;
    struct Case {
        std::size_t size, at;
        bool found;
    };
    for (Case c : {Case{1000, 10, true}, Case{200000, 100, true}, Case{200000, 200000 - 20, true},
                   Case{200000, 100000, false}, Case{200000, 65536 - 5, false}}) {
        // A zero-filled file of c.size bytes with the marker copied in at c.at. The same path f is
        // overwritten in each case.
        Bytes b(c.size, 0);
        std::string m = "MARKER-STRING";
        std::copy(m.begin(), m.end(), b.begin() + static_cast<std::ptrdiff_t>(c.at));
        test::writeFile(dir / "f", b);
        auto r = engine.identifyFile((dir / "f").string());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.candidates.size(), c.found ? 1u : 0u) << "size " << c.size << " at " << c.at;
    }
}

TEST(Matcher, StringsAreAlsoSoughtInALargeArchivesCentralDirectory) {
    // An entry name that occurs neither in the first block nor in the tail:
    // its local header lies far into the file and its directory record in
    // the middle of a directory larger than the tail.
    Package pkg = packageFrom(R"(
type = Marker archive
ext = M
mime = a/m
at 0 = "PK" 03 04
has = ".dist-info/WHEEL"
)");
    Engine engine(std::move(pkg));
    test::TempDir dir;
    // 300 stored members of 1024 random bytes each make the file exceed 250000 bytes. Each
    // directory record takes at least 46 fixed bytes plus a name of about 64 characters, so the
    // directory grows to tens of kilobytes.
    std::mt19937 rng(3);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 300; ++i) {
        std::string data(1024, '\0');
        for (auto& c : data)
            c = static_cast<char>(rng());
        std::string name = "package/a/rather/long/folder/name/to/grow/the/directory/file" +
                           std::to_string(i) + ".py";
        // Only this member's name contains ".dist-info/WHEEL". It sits at the middle of both the
        // member list and the directory.
        if (i == 150)
            name = "package-1.0.dist-info/WHEEL";
        entries.emplace_back(name, data);
    }
    test::writeZip(dir / "big.zip", entries, /*store=*/true);
    ASSERT_GT(std::filesystem::file_size(dir / "big.zip"), 250000u);
    auto r = engine.identifyFile((dir / "big.zip").string());
    ASSERT_TRUE(r.ok);
    // Exactly one candidate: the "PK" 03 04 clause matches at offset 0, and the has clause can
    // only be satisfied from the directory.
    ASSERT_EQ(r.candidates.size(), 1u);
    EXPECT_EQ(r.candidates[0].type, "Marker archive");
}

TEST(Matcher, DeflatedContentTypesAndMimetypeAreSearchedOtherMembersAreNot) {
    Package pkg = packageFrom(R"(
type = Template package
ext = T
mime = a/t
at 0 = "PK" 03 04
has = "spreadsheetml.template.main+xml"
)");
    Engine engine(std::move(pkg));
    test::TempDir dir;
    // Twenty padding overrides come before the wanted content type, so the member is long enough
    // to be worth compressing.
    std::string types = "<?xml version=\"1.0\"?><Types>";
    for (int i = 0; i < 20; ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
                 ".xml\" ContentType=\"application/xml\"/>";
    types += "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
             "template.main+xml\"/></Types>";
    struct Case {
        const char* member;
        bool found;
    };
    for (Case c : {Case{"[Content_Types].xml", true}, Case{"xl/notes.xml", false}}) {
        const auto path = dir / "t.zip";
        // writeZip's default store=false deflates both members. The path is reused, so each case
        // replaces the previous archive.
        test::writeZip(path, {{"xl/workbook.xml", "<workbook/>"}, {c.member, types}});
        std::ifstream in(path, std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), {});
        // Proves the text cannot be found in the raw bytes, so a match for [Content_Types].xml can
        // only come from inflating that member. The same text inside xl/notes.xml must not match.
        ASSERT_EQ(raw.find("template.main+xml"), std::string::npos)
            << "the member must be deflated";
        auto r = engine.identifyFile(path.string());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.candidates.size(), c.found ? 1u : 0u) << c.member;
    }
}

TEST(Matcher, OnePassSearchAgreesWithAPlainSearchOfEveryPattern) {
    // Many overlapping patterns, with wildcards and case-folded letters, over
    // random data sprinkled with their pieces.
    std::mt19937 rng(7);
    const char* alphabet = "abAB?x";
    std::string src;
    std::vector<std::string> sources;
    for (int d = 0; d < 120; ++d) {
        std::string pat;
        int len = 1 + int(rng() % 5);
        bool noCase = rng() % 3 == 0;
        std::string items;
        for (int i = 0; i < len; ++i) {
            char c = alphabet[rng() % 6];
            if (c == '?')
                items += (i == 0 || i == len - 1) ? "\"x\" " : "?? ";
            else
                items += std::string(noCase ? "i\"" : "\"") + c + "\" ";
        }
        // Each definition T0 to T119 has a single has clause. The reference search below therefore
        // reads clauses[0].
        src += "type = T" + std::to_string(d) + "\next = T\nmime = a/t\nhas = " + items + "\n";
    }
    Package pkg = packageFrom(src);
    ASSERT_EQ(pkg.definitions.size(), 120u);
    // pkg is passed without std::move because its definitions are used afterwards as the reference
    // for a plain search.
    Engine engine(pkg);
    for (int round = 0; round < 40; ++round) {
        Bytes data(1 + rng() % 300);
        for (auto& b : data)
            b = static_cast<std::uint8_t>("abABx\0z"[rng() % 7]);
        auto got = types(engine.identify(FileSample::fromBytes(data)));
        // Both lists are sorted because only the set of matching types is compared here, not their
        // ranking.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want;
        for (const auto& d : pkg.definitions)
            if (d.clauses[0].pattern.find(data) != std::string::npos)
                want.push_back(d.type);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "round " << round;
    }
}

TEST(Matcher, RequiredOptionalAndExcludedEvidenceAndStableTies) {
    Package pkg = packageFrom(R"(
type = First
ext = A
mime = a/a
at 0 = "AB"
type = Second
ext = B
mime = a/b
at 0 = "AB"
type = With optional
ext = C
mime = a/c
at 0 = "AB"
opt end -2 = "YZ"
opt has = "never there"
type = Excluded
ext = D
mime = a/d
at 0 = "AB"
not has = "YZ"
type = Range
ext = E
mime = a/e
at 2..6 = "cd"
type = Heavy
ext = F
mime = a/f
at 0 = "A"
weight = 5
)");
    Engine engine(std::move(pkg));
    // On "ABxxcd....YZ": Heavy scores 50 (one byte at 0, weight 5). "With optional" scores 36 (20
    // for "AB" plus 16 for "YZ" at the end; the absent optional "never there" neither adds nor
    // excludes). First and Second score 20 each. Range scores 12 ("cd" at 4 within 2..6). Excluded
    // drops out because "YZ" is present.
    auto cs = engine.identify(FileSample::fromBytes(test::bytesOf("ABxxcd....YZ")));
    EXPECT_EQ(types(cs),
              (std::vector<std::string>{"Heavy", "With optional", "First", "Second", "Range"}));
    EXPECT_EQ(cs[0].points, 50u); // one byte at a fixed offset, weight 5
    EXPECT_EQ(cs[1].points, 36u); // two fixed bytes and two at the end
    EXPECT_EQ(cs[2].points, 20u);
    EXPECT_EQ(cs[4].points, 12u); // two bytes in a range
    // Without "YZ", "With optional" falls to 20 and ties with First and Second. Ties keep the
    // definitions' order in the package. Excluded now appears. Range still matches with "cd"
    // starting at 6, so the range's end bound is inclusive for the start offset.
    auto none = engine.identify(FileSample::fromBytes(test::bytesOf("ABxxxxcd....")));
    EXPECT_EQ(types(none), (std::vector<std::string>{"Heavy", "First", "Second", "With optional",
                                                     "Excluded", "Range"}));
}

TEST_F(CoreDefinitions, ConcurrentIdentificationGivesTheSameAnswers) {
    test::writeFile(dir_ / "a.png", test::pngImage());
    test::writeZip(dir_ / "b.jar", {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
    test::writeFile(dir_ / "c.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    test::writeFile(dir_ / "d.pdf", "%PDF-1.4\n%%EOF\n");
    std::vector<std::string> files;
    for (const char* f : {"a.png", "b.jar", "c.svg", "d.pdf"})
        files.push_back((dir_ / f).string());
    // The expected answers come from the shared engine, called sequentially before any thread
    // starts.
    std::vector<std::vector<std::string>> want;
    for (const auto& f : files)
        want.push_back(types(engine_->identifyFile(f).candidates));
    // A fresh engine, so the threads also race to build its index.
    Engine fresh(test::corePackage());
    std::atomic<int> mismatches{0};
    std::vector<std::thread> pool;
    // Four threads make 200 calls each. k = (i + t) % 4 staggers them, so at any moment the
    // threads tend to query different files. t is captured by value; everything else is captured
    // by reference.
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::size_t k = static_cast<std::size_t>(i + t) % files.size();
                // Mismatches are counted in an atomic, not reported with EXPECT inside the
                // threads. The single check after all threads are joined reports the total.
                if (types(fresh.identifyFile(files[k]).candidates) != want[k])
                    ++mismatches;
            }
        });
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Matcher, TextFormatThatRepeatsItsEncodingOutranksPlainText) {
    // The classifier reports the encoding of any plain ASCII text; a format
    // that requires it and adds its own evidence ranks above plain text.
    Package pkg = packageFrom(R"(
type = Plain text
ext = TXT
mime = text/plain
text = utf8
type = Shell script
ext = SH
mime = text/x-shellscript
text = utf8
at 0 = "#!"
has = "/sh"
)");
    Engine engine(std::move(pkg));
    auto script =
        engine.identify(FileSample::fromBytes(test::bytesOf("#!/bin/sh\necho hello\nexit 0\n")));
    ASSERT_EQ(types(script), (std::vector<std::string>{"Shell script", "Plain text"}));
    EXPECT_GT(script[1].points, 0u);
    // Both types share the text clause's points. The script adds two bytes at a fixed offset
    // ("#!") and three bytes found anywhere ("/sh"), so its lead is exactly 2 kAtPoints plus 3
    // kHasPoints.
    EXPECT_EQ(script[0].points,
              script[1].points + 2 * Matcher::kAtPoints + 3 * Matcher::kHasPoints);
    // NUL and 0xFF bytes leave the classifier with no encoding to report. Both definitions require
    // text, so neither matches.
    auto binary = engine.identify(
        FileSample::fromBytes(Bytes{0x00, 0xFF, 0x00, 0xFE, 0x01, 0x02, 0x00, 0x00}));
    EXPECT_TRUE(binary.empty());
}
