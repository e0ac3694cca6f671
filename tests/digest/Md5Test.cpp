// The MD5 core against RFC 1321 and md5sum, and the file digest's reports,
// stop request and failures on real files.
#include "digest/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Creates a unique directory under the system temp path and removes it, with everything in it, on
// destruction, so each test's files vanish when the test ends.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qvmd5-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX of the buffer in place and returns it, giving a
        // name no other run shares.
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Hex of the one-shot digest of a whole string, the reference that piecewise and file digests are
// compared with.
std::string hexOf(const std::string& bytes) {
    return DigestToHex(MD5Of(bytes.data(), bytes.size()));
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Pseudo-random bytes seeded by the length, so a given size always yields the same content and a
// failure reproduces.
std::string patterned(std::size_t n) {
    std::string s(n, '\0');
    std::mt19937 rng(static_cast<unsigned>(n));
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// The digest md5sum prints for a file.
std::string md5sumOf(const std::string& path) {
    const std::string cmd = "md5sum '" + path + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return {};
    char line[128] = {};
    const bool ok = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    // Only the first 32 characters are kept, because md5sum prints the hex digest before the file
    // name; an empty string means the command could not start or printed nothing.
    return ok ? std::string(line, 32) : std::string();
}

// Everything one file digest yields: its outcome, the hex of the digest, and every percentage the
// callback received, in order.
struct DigestRun {
    Md5Outcome outcome;
    std::string hex;
    std::vector<int> reports;
};

DigestRun digestFile(const std::string& path, const std::atomic<bool>* stop = nullptr) {
    DigestRun run;
    Md5Digest d;
    // Pre-filled with 0xAA bytes so a test can tell a digest the call cleared to zeros from one it
    // never touched.
    d.fill(0xAA);
    run.outcome = FileMD5Digest(
        path, d, [&](std::int32_t p) { run.reports.push_back(p); }, stop);
    run.hex = DigestToHex(d);
    return run;
}

// Hex of an all-zero digest, which the tests expect whenever the file digest fails or is stopped.
const std::string zeroHex(32, '0');

} // namespace

TEST(Md5Core, Rfc1321TestSuite) {
    const struct {
        const char* message;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexOf(c.message), c.hex) << '"' << c.message << '"';
}

// Lengths around the padding boundaries (55, 56, 63, 64, 119, 120 bytes) and
// data fed in uneven pieces must all agree with md5sum and with one-shot use.
TEST(Md5Core, PiecewiseFeedingAndPaddingBoundariesMatchMd5sum) {
    TempDir dir;
    std::mt19937 rng(7);
    // The sizes straddle the points where padding fits in the last 64-byte chunk or spills into
    // another: 55 bytes leave room for the 0x80 byte and the 8-byte length, 56 do not, and 119 and
    // 120 repeat this one chunk later.
    for (std::size_t n : {1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 128, 1000, 70000}) {
        const std::string data = patterned(n);
        const std::string path = dir.file("f" + std::to_string(n));
        writeFile(path, data);
        const std::string expected = md5sumOf(path);
        ASSERT_EQ(expected.size(), 32u);
        EXPECT_EQ(hexOf(data), expected) << n << " bytes";

        Md5Context ctx;
        MD5Init(ctx);
        std::size_t at = 0;
        while (at < data.size()) {
            // Pieces run from 0 to 149 bytes, so empty updates occur and pieces both fall inside
            // 64-byte chunks and cross their edges; the fixed seed 7 keeps the split the same on
            // each run.
            const std::size_t piece = std::min<std::size_t>(rng() % 150, data.size() - at);
            MD5Update(ctx, data.data() + at, piece);
            at += piece;
        }
        Md5Digest d;
        MD5Final(d, ctx);
        EXPECT_EQ(DigestToHex(d), expected) << n << " bytes fed in pieces";
        // Finishing leaves nothing of the message behind.
        const auto* raw = reinterpret_cast<const unsigned char*>(&ctx);
        // After MD5Final the whole context, counts and buffered bytes included, must be all zero
        // bytes.
        EXPECT_TRUE(std::all_of(raw, raw + sizeof ctx, [](unsigned char b) { return b == 0; }));
    }
}

TEST(Md5Core, DigestToHexIsLowercaseInByteOrder) {
    Md5Digest d = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde,
                   0xf0, 0x0f, 0xa5, 0x5a, 0xff, 0x10, 0x01, 0xc3};
    // Each byte becomes two lowercase hex digits, high nibble first, in the array's order.
    EXPECT_EQ(DigestToHex(d), "00123456789abcdef00fa55aff1001c3");
    d.fill(0);
    EXPECT_EQ(DigestToHex(d), zeroHex);
}

TEST(FileMD5Digest, ReportsOnePercentagePerBlockBetweenZeros) {
    const struct {
        std::size_t size;
        std::vector<int> reports;
    } cases[] = {
        {0, {0, 0}},
        {3, {0, 100, 0}},
        {16384, {0, 100, 0}},
        {16385, {0, 100, 100, 0}},
        {32768, {0, 50, 100, 0}},
        {131072, {0, 12, 25, 38, 50, 62, 75, 88, 100, 0}},
    };
    // The cases imply 16384-byte blocks: each run starts with 0, reports the rounded share read
    // after every block, and ends with 0. An empty file gives just the two zeros, and 16385 bytes
    // give two blocks whose first is 99.99% and so already 100. For eight blocks the halfway
    // shares 12.5 and 37.5 are expected as 12 and 38.
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("s" + std::to_string(c.size));
        // The three-byte file holds "abc" so its digest can also be checked against the fixed
        // value below.
        writeFile(path, c.size == 3 ? std::string("abc") : patterned(c.size));
        const DigestRun run = digestFile(path);
        EXPECT_EQ(run.outcome, Md5Outcome::Complete);
        EXPECT_EQ(run.reports, c.reports) << c.size << " bytes";
        EXPECT_EQ(run.hex, md5sumOf(path)) << c.size << " bytes";
    }
    EXPECT_EQ(digestFile(dir.file("s0")).hex, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(digestFile(dir.file("s3")).hex, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FileMD5Digest, FolderOrMissingPathGivesZeroDigestAndNoReports) {
    TempDir dir;
    // A directory, a path that does not exist and an empty path must all give NoFile without
    // throwing, a zeroed digest, and not even the opening 0 report.
    for (const std::string& path : {dir.path(), dir.file("absent"), std::string()}) {
        const DigestRun run = digestFile(path);
        EXPECT_EQ(run.outcome, Md5Outcome::NoFile) << path;
        EXPECT_EQ(run.hex, zeroHex) << path;
        EXPECT_TRUE(run.reports.empty()) << path;
    }
}

TEST(FileMD5Digest, CallersMayPassNoCallbackAndNoStop) {
    TempDir dir;
    const std::string path = dir.file("f");
    writeFile(path, patterned(40000));
    Md5Digest d;
    // The callback and stop pointer are left at their defaults.
    EXPECT_EQ(FileMD5Digest(path, d), Md5Outcome::Complete);
    EXPECT_EQ(DigestToHex(d), md5sumOf(path));
}

// A stop set while a block is being processed ends the digest before the next
// block; the file is closed before the final 0 report.
TEST(FileMD5Digest, StopTakesEffectWithinOneBlockAndClosesTheFile) {
    TempDir dir;
    const std::string path = dir.file("big");
    writeFile(path, patterned(100 * Md5BlockSize));
    std::atomic<bool> stop{false};
    std::vector<int> reports;
    bool openAtFinalReport = true;
    Md5Digest d;
    const auto outcome = FileMD5Digest(
        path, d,
        [&](std::int32_t p) {
            reports.push_back(p);
            // The fourth report is the 3% that follows the third of 100 blocks; setting stop there
            // must let no fourth block be read, so only the closing 0 follows.
            if (reports.size() == 4) // after the third block
                stop = true;
            if (stop && p == 0) {
                openAtFinalReport = false;
                // Each entry in /proc/self/fd is a link to what that descriptor has open; a link
                // to the test file means the file is still open when the closing 0 arrives.
                for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
                    std::error_code ec;
                    if (fs::read_symlink(e.path(), ec) == fs::path(path))
                        openAtFinalReport = true;
                }
            }
        },
        &stop);
    EXPECT_EQ(outcome, Md5Outcome::Stopped);
    EXPECT_EQ(reports, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_FALSE(openAtFinalReport);
    EXPECT_EQ(DigestToHex(d), zeroHex);
}

// A file that shrinks while it is read: the missing bytes are not hashed as
// zeros and published; the digest fails like a failed open.
TEST(FileMD5Digest, ShortReadFailsInsteadOfHashingZeros) {
    TempDir dir;
    // The file is cut after the first of three blocks, so the next read returns nothing, returns
    // 100 bytes, or finds the file empty. Each case must throw Md5FileError carrying the path and
    // errorNumber 0, after the closing 0 report, with the digest zeroed.
    for (const off_t cutTo : {off_t(Md5BlockSize), off_t(Md5BlockSize + 100), off_t(0)}) {
        const std::string path = dir.file("shrinks");
        writeFile(path, patterned(3 * Md5BlockSize));
        std::vector<int> reports;
        Md5Digest d;
        d.fill(0xAA);
        bool threw = false;
        try {
            FileMD5Digest(path, d, [&](std::int32_t p) {
                reports.push_back(p);
                // The second report is the 33% sent after the first of three blocks.
                if (reports.size() == 2) {
                    EXPECT_EQ(::truncate(path.c_str(), cutTo), 0);
                }
            });
        } catch (const Md5FileError& e) {
            threw = true;
            EXPECT_EQ(e.path(), path);
            EXPECT_EQ(e.errorNumber(), 0);
        }
        EXPECT_TRUE(threw) << "cut to " << cutTo;
        EXPECT_EQ(reports, (std::vector<int>{0, 33, 0})) << "cut to " << cutTo;
        EXPECT_EQ(DigestToHex(d), zeroHex);
    }
}

// Things that exist but cannot be read as a file: a socket cannot be opened
// at all, and a FIFO has no size to plan by (and would block an open that
// waits for a writer). Both fail without reports.
TEST(FileMD5Digest, UnopenableOrSpecialFilesFailWithoutReports) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string sock = dir.file("sock");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    // The length check above leaves room for the terminating zero byte.
    std::strcpy(addr.sun_path, sock.c_str());
    // Binding creates the socket file at the path.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    for (const std::string& path : {fifo, sock}) {
        std::vector<int> reports;
        Md5Digest d;
        EXPECT_THROW(FileMD5Digest(path, d, [&](std::int32_t p) { reports.push_back(p); }),
                     Md5FileError)
            << path;
        EXPECT_EQ(DigestToHex(d), zeroHex) << path;
        // Only the socket's reports are checked, because it must fail at open before the opening
        // 0; the FIFO's reports are not checked.
        if (path == sock) {
            EXPECT_TRUE(reports.empty()) << "a failed open reports nothing";
        }
    }
    ::close(s);
}

// Sizes and counters are 64-bit: a file above 4 GiB is hashed whole (data at
// the start, across the 4 GiB mark and in the last partial block) and its
// percentages advance to 100.
TEST(FileMD5Digest, SparseFileAboveFourGiBMatchesMd5sum) {
    TempDir dir;
    const std::string path = dir.file("sparse");
    // Just over 4 GiB: three whole blocks plus 17 bytes past 2^32, so the last block is partial
    // and a 32-bit size or offset would wrap.
    const std::uint64_t size = (std::uint64_t(1) << 32) + 3 * Md5BlockSize + 17;
    {
        std::fstream f(path, std::ios::binary | std::ios::out);
        f << "start";
        // Seeking past the end leaves holes the file system need not store; the text starts 3
        // bytes before the 4 GiB offset and runs across it.
        f.seekp(static_cast<std::streamoff>((std::uint64_t(1) << 32) - 3));
        f << "across the mark";
        // The last five bytes end exactly at size, which fixes the file length.
        f.seekp(static_cast<std::streamoff>(size - 5));
        f << "end!!";
    }
    ASSERT_EQ(fs::file_size(path), size);

    std::uint64_t count = 0;
    // first holds the report for the first block and last the latest nonzero percentage; zeros are
    // skipped so the opening and closing 0 do not break the rising check.
    int last = -1, first = -1, previous = 0;
    bool monotone = true;
    Md5Digest d;
    ASSERT_EQ(FileMD5Digest(path, d,
                            [&](std::int32_t p) {
                                // count is the number of reports already seen, so a count of 1
                                // marks the second report, the one for the first block.
                                if (count == 1)
                                    first = p;
                                if (p != 0 && p < previous)
                                    monotone = false;
                                if (p != 0)
                                    previous = p;
                                // From the third report on, last follows the latest nonzero value,
                                // so the closing 0 leaves it at the final block's 100.
                                if (++count > 2)
                                    last = previous;
                            }),
              Md5Outcome::Complete);
    // Ceiling division counts the partial last block; the opening and closing 0 add two more
    // reports.
    const std::uint64_t blocks = (size + Md5BlockSize - 1) / Md5BlockSize;
    EXPECT_EQ(count, blocks + 2);
    EXPECT_EQ(first, 0) << "the first block of a file this large rounds to 0%";
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(monotone);
    EXPECT_EQ(DigestToHex(d), md5sumOf(path));
}
