/*
 * Checks how Engine::identifyFile treats paths that are not ordinary readable files. A directory,
 * a FIFO, character devices and a bound Unix socket each yield one candidate named by kind, with
 * an empty ext. A missing file gives ok false with the system's error text. An empty file is ok
 * but has no candidates. A symbolic link is followed, and a file without read permission reports
 * the denial.
 */
#include "EngineFixtures.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quarvex;

// Special files are named by their kind and never read: a FIFO without a
// writer would block a blind read forever (ctest's time-out catches that),
// and /dev/zero would never end.
TEST(SpecialFiles, AreNamedByKindWithoutBeingRead) {
    Engine engine(test::corePackage());
    test::TempDir dir;
    // The FIFO has no writer, so any attempt to read it would block.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Binding a Unix-domain stream socket to a path creates a socket file there to identify.
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sockPath = (dir / "sock").string();
    // sun_path has a fixed size. addr was zero-initialized, so a path shorter than it keeps a
    // terminating zero after the copy.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    struct Case {
        std::string path;
        const char* type;
    };
    const Case cases[] = {
        {dir.path().string(), "Directory"},
        {(dir / "fifo").string(), "Named pipe (FIFO)"},
        {"/dev/zero", "Character device"},
        {"/dev/null", "Character device"},
        {sockPath, "Socket"},
    };
    for (const Case& c : cases) {
        Identification r = engine.identifyFile(c.path);
        EXPECT_TRUE(r.ok) << c.path;
        // Exactly one candidate, so no content-based definition may be added for these kinds.
        ASSERT_EQ(r.candidates.size(), 1u) << c.path;
        EXPECT_EQ(r.candidates[0].type, c.type) << c.path;
        EXPECT_EQ(r.candidates[0].ext, "") << c.path;
    }
    close(sock);
}

TEST(SpecialFiles, MissingUnreadableAndEmptyFiles) {
    Engine engine(test::corePackage());
    test::TempDir dir;
    Identification missing = engine.identifyFile((dir / "nothing-here").string());
    EXPECT_FALSE(missing.ok);
    // The message comes from the system's description of the failure, checked here by its words.
    EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;

    test::writeFile(dir / "empty", std::string());
    Identification empty = engine.identifyFile((dir / "empty").string());
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.candidates.empty());

    // A symbolic link is followed to what it names.
    test::writeFile(dir / "a.png", test::pngImage());
    std::filesystem::create_symlink(dir / "a.png", dir / "link");
    Identification link = engine.identifyFile((dir / "link").string());
    ASSERT_FALSE(link.candidates.empty());
    EXPECT_EQ(link.candidates[0].type, "Portable Network Graphics");

    if (geteuid() != 0) { // root reads anything
        test::writeFile(dir / "secret", test::pngImage());
        // Mode 0 removes every permission bit, so opening the file for reading fails for a
        // non-root user.
        chmod((dir / "secret").c_str(), 0);
        Identification denied = engine.identifyFile((dir / "secret").string());
        EXPECT_FALSE(denied.ok);
        EXPECT_NE(denied.error.find("Permission denied"), std::string::npos) << denied.error;
    }
}
