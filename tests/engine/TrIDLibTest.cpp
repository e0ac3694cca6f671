// The C interface, through dlopen of the real libtridlib.so as the desktop
// program uses it.
#include "engine/tridlib.h"
#include "EngineFixtures.h"
#include "engine/SourceParser.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace quarvex;

namespace {

// Resolves the library's four entry points by name. RTLD_NOW makes unresolved symbols fail at
// dlopen, and RTLD_LOCAL keeps its symbols out of later lookups. If dlopen fails, handle and all
// pointers stay null, which the tests check before any call.
struct Library {
    void* handle = nullptr;
    int (*load)(const char*) = nullptr;
    int (*submit)(const char*) = nullptr;
    int (*analyze)() = nullptr;
    int (*info)(int, int, char*) = nullptr;

    Library() {
        handle = dlopen(QUARVEX_TRIDLIB, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        load = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "TrID_LoadDefsPack"));
        submit = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "TrID_SubmitFileA"));
        analyze = reinterpret_cast<int (*)()>(dlsym(handle, "TrID_Analyze"));
        info = reinterpret_cast<int (*)(int, int, char*)>(dlsym(handle, "TrID_GetInfo"));
    }
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    // The text answer, with the buffer checked for overruns past 4096 bytes.
    std::pair<int, std::string> get(int code, int index) {
        // 64 extra bytes of '#' beyond TRID_INFO_BUFFER_SIZE act as a guard. Any change to them
        // means the call wrote past the buffer it was allowed.
        std::vector<char> buf(TRID_INFO_BUFFER_SIZE + 64, '#');
        int r = info(code, index, buf.data());
        for (std::size_t i = TRID_INFO_BUFFER_SIZE; i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '#') << "written past the buffer at " << i;
        // The terminating zero must lie inside the allowed size; the text is taken up to it.
        auto end = std::find(buf.begin(), buf.begin() + TRID_INFO_BUFFER_SIZE, '\0');
        EXPECT_NE(end, buf.begin() + TRID_INFO_BUFFER_SIZE) << "no terminating zero";
        return {r, std::string(buf.begin(), end)};
    }
};

// Appends the parsed extra definitions to the core ones. An error in the extra source is reported
// as a non-fatal failure.
Package withDefinitions(const std::string& source) {
    Package p = test::corePackage();
    SourceParser parser;
    parser.parse(source, "extra.qdef");
    EXPECT_TRUE(parser.errors().empty());
    for (const auto& sd : parser.definitions())
        p.definitions.push_back(sd.def);
    return p;
}

} // namespace

TEST(TrIDLib, ExportsExactlyTheFourFunctions) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    EXPECT_TRUE(lib.load && lib.submit && lib.analyze && lib.info);
    // Engine internals stay hidden.
    EXPECT_EQ(dlsym(lib.handle, "_ZN7quarvex6Engine12identifyFileERKNSt7__cxx1112basic_"
                                "stringIcSt11char_traitsIcESaIcEEE"),
              nullptr);
}

TEST(TrIDLib, AnalysisAndInfoCodes) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    test::TempDir dir;
    // load is given a folder, with a trailing slash, and reads defs.qpk from it. That is why the
    // package is written there below.
    std::string folder = dir.path().string() + "/";

    // Nothing loaded yet: analysis is not carried out.
    EXPECT_EQ(lib.load(folder.c_str()), 0);
    EXPECT_EQ(lib.get(TRID_INFO_DEFS_COUNT, 0), (std::pair<int, std::string>{0, "0"}));
    test::writeFile(dir / "a.png", test::pngImage());
    EXPECT_EQ(lib.submit((dir / "a.png").c_str()), 1);
    EXPECT_EQ(lib.analyze(), 0);

    // A long type name and a texture of candidates on one file.
    std::string longType(6000, 'L');
    // The two-byte sequence occupies bytes 4094 and 4095. If the text limit is 4095 bytes, only
    // its first byte would fit, so the name is cut before the character and 4094 'L's remain.
    longType.replace(4094, 2, "\xC3\xA9"); // a two-byte character across the 4095-byte limit
    Package pkg =
        withDefinitions("type = " + longType + "\next =\nmime = a/b\nat 0 = 89 \"PNG\"\n");
    test::writeFile(dir / "defs.qpk", pkg.serialize());
    int defs = lib.load(folder.c_str());
    EXPECT_EQ(defs, static_cast<int>(pkg.definitions.size()));
    EXPECT_EQ(lib.get(TRID_INFO_DEFS_COUNT, 0).first, defs);

    ASSERT_EQ(lib.submit((dir / "a.png").c_str()), 1);
    ASSERT_NE(lib.analyze(), 0);
    // Result indices start at 1. The count is at least 2: the core PNG type and the long
    // definition.
    auto [count, countText] = lib.get(TRID_INFO_RES_COUNT, 0);
    ASSERT_GE(count, 2);
    EXPECT_EQ(countText, std::to_string(count));
    EXPECT_EQ(lib.get(TRID_INFO_RES_TYPE, 1).second, "Portable Network Graphics");
    EXPECT_EQ(lib.get(TRID_INFO_RES_EXT, 1).second, "PNG");
    int best = lib.get(TRID_INFO_RES_POINTS, 1).first;
    EXPECT_GT(best, 0);
    int previous = INT_MAX;
    bool sawLong = false;
    // Points must not increase down the list. Each answer's text is its number in decimal, and for
    // the type code the return value is the text's length.
    for (int i = 1; i <= count; ++i) {
        auto [pts, ptsText] = lib.get(TRID_INFO_RES_POINTS, i);
        EXPECT_LE(pts, previous) << "candidate " << i;
        EXPECT_EQ(ptsText, std::to_string(pts));
        previous = pts;
        auto [len, type] = lib.get(TRID_INFO_RES_TYPE, i);
        EXPECT_EQ(len, static_cast<int>(type.size()));
        if (type[0] == 'L') {
            sawLong = true;
            EXPECT_EQ(type, std::string(4094, 'L')) << "cut before the split character";
            EXPECT_EQ(lib.get(TRID_INFO_RES_EXT, i).second, "");
        }
    }
    EXPECT_TRUE(sawLong);

    // Out of range: 0 and an empty text.
    for (int code : {TRID_INFO_RES_TYPE, TRID_INFO_RES_EXT, TRID_INFO_RES_POINTS})
        for (int index : {0, -1, count + 1, INT_MAX})
            EXPECT_EQ(lib.get(code, index), (std::pair<int, std::string>{0, ""}))
                << code << "/" << index;
    EXPECT_EQ(lib.get(12345, 1), (std::pair<int, std::string>{0, ""}));
    // The count code answers even with a null buffer.
    EXPECT_EQ(lib.info(TRID_INFO_RES_COUNT, 0, nullptr), count);

    // An unreadable file: not carried out, and the previous results are gone.
    ASSERT_EQ(lib.submit((dir / "missing").c_str()), 1);
    EXPECT_EQ(lib.analyze(), 0);
    EXPECT_EQ(lib.get(TRID_INFO_RES_COUNT, 0).first, 0);
    EXPECT_EQ(lib.get(TRID_INFO_RES_TYPE, 1).second, "");

    // A folder is analysed like a file: one candidate naming it.
    ASSERT_EQ(lib.submit(dir.path().c_str()), 1);
    ASSERT_NE(lib.analyze(), 0);
    EXPECT_EQ(lib.get(TRID_INFO_RES_COUNT, 0).first, 1);
    EXPECT_EQ(lib.get(TRID_INFO_RES_TYPE, 1).second, "Directory");

    // A damaged package replaces the loaded one with nothing.
    test::Bytes bad = pkg.serialize();
    // Flipping one payload byte breaks the checksum, so load finds nothing and also drops the
    // definitions loaded before. analyze then fails.
    bad[40] ^= 1;
    test::writeFile(dir / "defs.qpk", bad);
    EXPECT_EQ(lib.load(folder.c_str()), 0);
    EXPECT_EQ(lib.get(TRID_INFO_DEFS_COUNT, 0).first, 0);
    ASSERT_EQ(lib.submit((dir / "a.png").c_str()), 1);
    EXPECT_EQ(lib.analyze(), 0);
}
