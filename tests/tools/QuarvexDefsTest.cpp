/*
 * Runs the quarvex-defs tool as a separate process in a fresh TempDir per test, so no state is
 * shared between tests. It covers the build, learn and publish commands, checking exit codes and
 * the text on stdout and stderr. Results are also checked by loading the written package with
 * quarvex::Package::load, or by opening the published zip with libzip. Exit code 1 is expected for
 * bad input and 2 for usage errors. In one test, learn's output is edited, built into a package
 * and then used by quarvex-id.
 */
#include "ToolProcess.h"
#include "engine/Package.h"

#include <gtest/gtest.h>
#include <random>
#include <zip.h>

using namespace quarvex::test;
namespace fs = std::filesystem;

namespace {

// Reads the whole file into a string and passes its chars to Package::load as a span of unsigned
// bytes.
quarvex::Package loadPackage(const fs::path& p) {
    std::string bytes = readFile(p);
    return quarvex::Package::load(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace

TEST(QuarvexDefs, BuildReportsErrorsWithFileAndLineAndWritesNothing) {
    TempDir dir;
    fs::create_directory(dir / "src");
    writeFile(dir / "src" / "a.qdef", "type = Fine\next = F\nmime = a/f\nat 0 = 00\n");
    writeFile(dir / "src" / "b.qdef",
              "# broken\ntype = Broken\next = B\nmime = a/b\nat 0 = ZZ\nsize = 4\n");
    auto r = runTool(QUARVEX_DEFS, {"build", "--src", (dir / "src").string(), "--out",
                                    (dir / "out.qpk").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("b.qdef:5: bad hex byte 'ZZ'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("b.qdef:6: unknown key 'size'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.qpk"));
}

TEST(QuarvexDefs, BuildEmbedsTheTextModelAndPublishLaysOutTheUpdate) {
    TempDir dir;
    fs::create_directories(dir / "defs" / "src");
    writeFile(dir / "defs" / "src" / "a.qdef", "type = A\next = A\nmime = a/a\nat 0 = \"AAA\"\n"
                                               "type = B\next = B\nmime = a/b\nhas = \"BBB\"\n");
    // The length of 11 keeps the bytes after the embedded NUL, so the comparison below shows the
    // model is copied as binary. The file sits in the parent of the source folder, where this test
    // expects build to find it.
    writeFile(dir / "defs" / "text-model.bin", std::string("model\0bytes", 11));
    auto b = runTool(QUARVEX_DEFS, {"build", "--src", (dir / "defs" / "src").string(), "--out",
                                    (dir / "defs.qpk").string()});
    ASSERT_EQ(b.exitCode, 0) << b.err;
    quarvex::Package pkg = loadPackage(dir / "defs.qpk");
    ASSERT_EQ(pkg.definitions.size(), 2u);
    EXPECT_EQ(std::string(pkg.textModel.begin(), pkg.textModel.end()),
              std::string("model\0bytes", 11));

    auto p = runTool(QUARVEX_DEFS, {"publish", (dir / "site").string(), "--package",
                                    (dir / "defs.qpk").string()});
    ASSERT_EQ(p.exitCode, 0) << p.err;
    std::string page = readFile(dir / "site" / "soft-trid-e.html");
    // The page must show the definition count, 2 here, between the two marker comments.
    EXPECT_NE(page.find("<!-- MKHP TRIDDEFSNUM-->2<!-- MKHP -->"), std::string::npos) << page;

    int err = 0;
    zip_t* z = zip_open((dir / "site" / "download" / "triddefs.zip").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    // The zip must hold exactly one entry, named defs.qpk, whose bytes are compared with the built
    // package below.
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    EXPECT_STREQ(zip_get_name(z, 0, 0), "defs.qpk");
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    // The buffer is sized from the entry's stat, so a short read shows up as a count below
    // st.size.
    std::string inside(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zip_fread(f, inside.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
    zip_close(z);
    EXPECT_EQ(inside, readFile(dir / "defs.qpk"));

    // A package with nothing valid in it is not published.
    writeFile(dir / "junk.qpk", "not a package");
    auto bad = runTool(QUARVEX_DEFS, {"publish", (dir / "site2").string(), "--package",
                                      (dir / "junk.qpk").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "site2" / "soft-trid-e.html"));
}

TEST(QuarvexDefs, LearnedDefinitionIdentifiesAnotherSample) {
    // An invented format: a magic, a version byte, random data, a fixed tag
    // string at a varying place and a fixed trailer.
    TempDir dir;
    fs::create_directories(dir / "samples");
    std::mt19937 rng(11);
    // Each sample is a 4-byte magic, bytes 02 and 00, then 300 + 41*i noise bytes split in half
    // around the tag, then an 8-byte trailer. The tag therefore moves: at offset 156 for i=0 and
    // 176 for i=1. The trailer is why learn should report "end -8". The rng is shared across
    // calls, so sample(9), drawn later, differs from every training sample.
    auto sample = [&](int i) {
        std::string s = "QVXT";
        s += static_cast<char>(2);
        s += static_cast<char>(0);
        std::string noise;
        for (int k = 0; k < 300 + i * 41; ++k)
            noise += static_cast<char>(rng() % 256);
        s += noise.substr(0, noise.size() / 2) + "ZEBRA-SECTION" + noise.substr(noise.size() / 2);
        s += "QVXEND!!";
        return s;
    };
    for (int i = 0; i < 4; ++i)
        writeFile(dir / "samples" / std::string("s").append(std::to_string(i)), sample(i));
    auto learn = runTool(QUARVEX_DEFS, {"learn", (dir / "samples").string()});
    ASSERT_EQ(learn.exitCode, 0) << learn.err;
    EXPECT_EQ(learn.err.find("warning"), std::string::npos) << learn.err;
    // The two non-text header bytes are expected as hex after the quoted magic.
    EXPECT_NE(learn.out.find("at 0 = \"QVXT\" 02 00"), std::string::npos) << learn.out;
    EXPECT_NE(learn.out.find("has = \"ZEBRA-SECTION\""), std::string::npos) << learn.out;
    EXPECT_NE(learn.out.find("end -8 = \"QVXEND!!\""), std::string::npos) << learn.out;

    // A person names it; built beside a look-alike, it identifies a new sample.
    std::string def = learn.out;
    def.replace(def.find("TODO name this type"), 19, "Zebra data");
    def.replace(def.find("ext  = TODO"), 11, "ext  = ZEB");
    fs::create_directory(dir / "src");
    writeFile(dir / "src" / "learned.qdef", def);
    // The look-alike matches only the first two bytes, so it is also a candidate for the new
    // sample; Zebra data must be listed before it.
    writeFile(dir / "src" / "other.qdef",
              "type = Look-alike\next = LA\nmime = a/la\nat 0 = \"QV\"\n");
    auto b = runTool(QUARVEX_DEFS, {"build", "--src", (dir / "src").string(), "--out",
                                    (dir / "defs.qpk").string()});
    ASSERT_EQ(b.exitCode, 0) << b.err;
    writeFile(dir / "new", sample(9));
    auto r = runTool(QUARVEX_ID,
                     {"--defs", (dir / "defs.qpk").string(), "--json", (dir / "new").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"candidates\": [{\"share\": "), std::string::npos);
    EXPECT_NE(r.out.find("\"ext\": \"ZEB\", \"type\": \"Zebra data\""), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("Zebra data"), r.out.find("Look-alike")) << r.out;

    // Unrelated files share nothing to build on.
    writeFile(dir / "u1", "abc");
    writeFile(dir / "u2", "xyz");
    // "abc" and "xyz" share no byte, so learn has nothing to propose and exits 1.
    auto none = runTool(QUARVEX_DEFS, {"learn", (dir / "u1").string(), (dir / "u2").string()});
    EXPECT_EQ(none.exitCode, 1);
}

TEST(QuarvexDefs, HelpForEachCommandAndUsageErrors) {
    for (const char* cmd : {"build", "learn", "publish"}) {
        auto r = runTool(QUARVEX_DEFS, {cmd, "--help"});
        EXPECT_EQ(r.exitCode, 0) << cmd;
        EXPECT_NE(r.out.find(std::string("Usage: quarvex-defs ") + cmd), std::string::npos)
            << cmd << ": " << r.out;
    }
    // Each of these is a usage error (exit 2): no command at all, an unknown command, and publish
    // without its target folder.
    EXPECT_EQ(runTool(QUARVEX_DEFS, {}).exitCode, 2);
    EXPECT_EQ(runTool(QUARVEX_DEFS, {"frobnicate"}).exitCode, 2);
    EXPECT_EQ(runTool(QUARVEX_DEFS, {"publish"}).exitCode, 2);
}

TEST(QuarvexDefs, LearnWarnsOnWeakEvidence) {
    TempDir dir;
    std::mt19937 rng(5);
    auto noise = [&](std::size_t n) {
        std::string s;
        for (std::size_t k = 0; k < n; ++k)
            s += static_cast<char>(1 + rng() % 255); // no zero bytes by chance
        return s;
    };
    struct Case {
        const char* what;
        std::vector<std::string> samples;
        std::string warning; // empty: none expected
        std::string summary;
    };
    std::vector<Case> cases;
    // Shared only by eight zero bytes at the start.
    cases.push_back({"zeros",
                     {std::string(8, '\0') + noise(200), std::string(8, '\0') + noise(300),
                      std::string(8, '\0') + noise(250)},
                     "only on runs of zero bytes",
                     "3 of 3"});
    // Three samples carry a tag and a trailer that the fourth lacks: learned
    // without the fourth, the proposal needs them and misses it.
    auto tagged = [&](bool tag) {
        // With tag false, the sample keeps the magic but lacks both the ZEBRA-SECTION tag and the
        // trailer.
        std::string body = noise(300);
        return "QVXT" + body.substr(0, 150) + (tag ? "ZEBRA-SECTION" : "") + body.substr(150) +
               (tag ? "QVXEND!!" : "");
    };
    // The fourth sample is s3, since files are named by index. Leave-one-out recognises the three
    // tagged samples, hence the expected "3 of 4".
    cases.push_back({"left out",
                     {tagged(true), tagged(true), tagged(true), tagged(false)},
                     "s3 does not meet the proposal learned from the other samples",
                     "3 of 4"});
    cases.push_back(
        {"sound", {tagged(true), tagged(true), tagged(true), tagged(true)}, "", "4 of 4"});
    for (const auto& c : cases) {
        fs::path folder = dir / c.what;
        fs::create_directories(folder);
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            writeFile(folder / std::string("s").append(std::to_string(i)), c.samples[i]);
        auto r = runTool(QUARVEX_DEFS, {"learn", folder.string()});
        ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
        EXPECT_NE(r.out.find("type = TODO"), std::string::npos) << c.what;
        if (c.warning.empty())
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << c.what << ": " << r.err;
        else
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.what << ": " << r.err;
        // Every case, warned or not, must print the leave-one-out summary on stderr.
        EXPECT_NE(r.err.find("leave-one-out: " + c.summary + " samples recognised"),
                  std::string::npos)
            << c.what << ": " << r.err;
    }
}

TEST(QuarvexDefs, VersionAndOptionsWithEqualsSign) {
    auto v = runTool(QUARVEX_DEFS, {"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.starts_with("quarvex-defs ")) << v.out;
    TempDir dir;
    fs::create_directory(dir / "src");
    writeFile(dir / "src" / "a.qdef", "type = A\next = A\nmime = a/a\nat 0 = \"AAA\"\n");
    // Options are also accepted in the --name=value form.
    auto b = runTool(QUARVEX_DEFS, {"build", "--src=" + (dir / "src").string(),
                                    "--out=" + (dir / "a.qpk").string()});
    EXPECT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(loadPackage(dir / "a.qpk").definitions.size(), 1u);
    // --user together with --src is rejected as a usage error.
    EXPECT_EQ(runTool(QUARVEX_DEFS, {"build", "--user", "--src", "x"}).exitCode, 2);
}
