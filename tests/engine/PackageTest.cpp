#include "engine/Package.h"
#include "EngineFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace quarvex;
using quarvex::test::Bytes;

namespace {

std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A hostile package passes the checksum: recompute it after tampering.
void fixChecksum(Bytes& b) {
    put32(b, 16, static_cast<std::uint32_t>(b.size() - Package::kHeaderSize));
    put32(b, 20, 0);
    put32(b, 20, static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))));
}

Package smallPackage() {
    Package p = test::corePackage();
    p.definitions.resize(3);
    p.textModel = {1, 2, 3, 4, 5};
    return p;
}

// Offset of record i (its length field) in a serialized package.
std::size_t recordOffset(const Bytes& b, std::size_t i) {
    std::size_t at = Package::kHeaderSize;
    for (std::size_t k = 0; k < i; ++k)
        at += 4 + get32(b, at);
    return at;
}

} // namespace

TEST(Package, RoundTripKeepsEveryDefinitionAndTheModel) {
    Package p = test::corePackage();
    p.textModel = test::bytesOf("model blob \x01\x02");
    ASSERT_GE(p.definitions.size(), 50u);
    Bytes bytes = p.serialize();
    EXPECT_EQ(get32(bytes, 12), p.definitions.size());
    Package back = Package::load(bytes);
    EXPECT_EQ(back.definitions, p.definitions);
    EXPECT_EQ(back.textModel, p.textModel);

    test::TempDir dir;
    test::writeFile(dir / "defs.qpk", bytes);
    EXPECT_EQ(Package::loadFile(dir / "defs.qpk").definitions, p.definitions);
}

TEST(Package, EveryTruncationLoadsAsNothing) {
    Bytes bytes = smallPackage().serialize();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Package p = Package::load(std::span(bytes.data(), n));
        EXPECT_TRUE(p.definitions.empty()) << "cut at " << n;
        EXPECT_TRUE(p.textModel.empty()) << "cut at " << n;
    }
}

TEST(Package, DamagedHeaderOrChecksumLoadsAsNothing) {
    const Bytes good = smallPackage().serialize();
    ASSERT_EQ(Package::load(good).definitions.size(), 3u);
    struct Damage {
        const char* what;
        std::size_t at;
    };
    for (Damage d : {Damage{"magic", 0}, Damage{"version", 8}, Damage{"payload size", 16},
                     Damage{"checksum", 20}, Damage{"model size", 24}, Damage{"payload byte", 40},
                     Damage{"last byte", good.size() - 1}}) {
        Bytes b = good;
        b[d.at] ^= 0x5A;
        EXPECT_TRUE(Package::load(b).definitions.empty()) << d.what;
    }
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_TRUE(Package::load(longer).definitions.empty()) << "trailing byte";
}

TEST(Package, HostileContentWithValidChecksumLoadsWhatItValidlyHolds) {
    const Bytes good = smallPackage().serialize();
    {
        Bytes b = good; // more definitions announced than present
        put32(b, 12, 1000);
        fixChecksum(b);
        EXPECT_EQ(Package::load(b).definitions.size(), 3u);
    }
    {
        Bytes b = good; // an absurd definition count
        put32(b, 12, 0xFFFFFFFF);
        fixChecksum(b);
        EXPECT_TRUE(Package::load(b).definitions.empty());
    }
    {
        Bytes b = good; // the second record's length runs past the end
        put32(b, recordOffset(b, 1), 0x7FFFFFF0);
        fixChecksum(b);
        Package p = Package::load(b);
        ASSERT_EQ(p.definitions.size(), 1u);
        EXPECT_EQ(p.definitions[0], smallPackage().definitions[0]);
    }
    {
        Bytes b = good; // the model claims more bytes than the payload holds
        put32(b, 24, static_cast<std::uint32_t>(b.size()));
        fixChecksum(b);
        EXPECT_TRUE(Package::load(b).definitions.empty());
    }
    {
        // The first clause of the second record points far past the bytes
        // read; that record is dropped, its neighbours stay.
        Bytes b = good;
        std::size_t rec = recordOffset(b, 1) + 4;
        std::size_t at = rec;
        for (int s = 0; s < 3; ++s)
            at += 2 + (b[at] | (b[at + 1] << 8));
        at += 4;                      // weight, clause count
        put32(b, at + 2, 0x7FFFFFFF); // first clause's offset
        fixChecksum(b);
        Package p = Package::load(b);
        ASSERT_EQ(p.definitions.size(), 2u);
        EXPECT_EQ(p.definitions[1], smallPackage().definitions[2]);
    }
}

TEST(Package, EveryByteFlippedWithValidChecksumNeverBreaksTheLoader) {
    // Each byte of the payload in turn set to a nasty value; the checksum is
    // fixed so the loader's own checks are what stands in the way.
    const Bytes good = smallPackage().serialize();
    for (std::size_t i = Package::kHeaderSize; i < good.size(); ++i)
        for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x80)}) {
            Bytes b = good;
            b[i] = v;
            fixChecksum(b);
            Package p = Package::load(b);
            EXPECT_LE(p.definitions.size(), 3u);
            for (const auto& d : p.definitions)
                for (const auto& c : d.clauses)
                    EXPECT_EQ(checkClause(c), "");
        }
}

TEST(Package, MissingOrSpecialPackageFileLoadsAsNothing) {
    test::TempDir dir;
    std::string error;
    EXPECT_TRUE(Package::loadFile(dir / "absent.qpk", &error).definitions.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Package::loadFile(dir.path()).definitions.empty()); // a folder
    EXPECT_TRUE(Package::loadFile("/dev/zero").definitions.empty());
}
