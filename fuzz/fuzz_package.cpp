// Loads arbitrary bytes as a package, then matches a few fixed samples
// against whatever it validly holds.
#include "engine/Engine.h"
#include "engine/Package.h"

#include <cstdint>
#include <cstring>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Most inputs get a correct payload size and checksum, so mutations
    // reach the record checks instead of stopping at the checksum; the
    // rest go in as they are.
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size >= quarvex::Package::kHeaderSize && (size % 8) != 0) {
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put32(16, static_cast<std::uint32_t>(size - quarvex::Package::kHeaderSize));
        put32(20, 0);
        put32(20,
              static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
    }
    quarvex::Package p = quarvex::Package::load(bytes);
    if (p.definitions.empty())
        return 0;
    quarvex::Engine engine(std::move(p));
    static const char* samples[] = {"\x89PNG\r\n\x1a\n....IHDR", "PK\x03\x04 mimetype",
                                    "<?xml version=\"1.0\"?><svg/>",
                                    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03"};
    for (const char* s : samples) {
        std::vector<std::uint8_t> bytes(s, s + std::strlen(s));
        engine.identify(quarvex::FileSample::fromBytes(bytes));
    }
    // The input itself as a file too: it reaches every kind of evidence.
    engine.identify(quarvex::FileSample::fromBytes(std::vector<std::uint8_t>(data, data + size)));
    return 0;
}
