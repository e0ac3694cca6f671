/*
 * Helpers the engine tests share: a self-removing temp directory, file writers, a minimal PNG
 * image, ZIP archives built with libzip, and the core definition package parsed from the source
 * files whose names start with "core-". Failures to create or write a file throw
 * std::runtime_error, so a test stops instead of reading a half-written fixture.
 */
#include "EngineFixtures.h"

#include "engine/SourceParser.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <zip.h>
#include <zlib.h>

namespace quarvex::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "quarvex-engine-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the buffer in place and returns null on failure, so the path
    // is taken only after it succeeds.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void writeFile(const fs::path& p, const Bytes& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    // The stream is checked after the write, so a failed open and a short write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

void writeFile(const fs::path& p, const std::string& content) {
    writeFile(p, bytesOf(content));
}

namespace {

void put32be(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Appends one PNG chunk: the data length as 4 big-endian bytes, the 4-byte type, the data, then a
// CRC-32 over the type and data together, not the length.
void chunk(Bytes& png, const std::string& type, const Bytes& data) {
    put32be(png, static_cast<std::uint32_t>(data.size()));
    Bytes body = bytesOf(type);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32be(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

} // namespace

Bytes pngImage() {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}); // 1x1, 8-bit grey
    Bytes raw = {0, 0x80};                                       // filter byte, one pixel
    Bytes packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf n = static_cast<uLongf>(packed.size());
    // compress produces the zlib-wrapped stream that IDAT holds; n comes back as the packed
    // length, and the buffer is cut to it.
    compress(packed.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(n);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

void writeZip(const fs::path& p, const std::vector<std::pair<std::string, std::string>>& entries,
              bool store) {
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        throw std::runtime_error("zip_open failed");
    // The reserve keeps push_back from reallocating, which could move short strings held inline
    // and leave earlier zip sources pointing at freed bytes; the freep argument of 0 tells libzip
    // not to free them.
    std::vector<std::string> keep; // buffers must live until zip_close
    keep.reserve(entries.size());
    for (const auto& [name, content] : entries) {
        keep.push_back(content);
        zip_source_t* s = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
        zip_int64_t idx = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (idx < 0)
            throw std::runtime_error("zip_file_add failed");
        // Store leaves member data uncompressed; otherwise libzip's default method applies.
        if (store)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close failed");
}

Package corePackage() {
    SourceParser parser;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(QUARVEX_DEFS_SRC))
        if (e.path().filename().string().starts_with("core-"))
            files.push_back(e.path());
    // Sorted so the files are parsed in the same order everywhere, since directory iteration order
    // is unspecified.
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        parser.parseFile(f);
    parser.finish();
    for (const auto& e : parser.errors())
        ADD_FAILURE() << e.toString();
    Package p;
    for (const auto& sd : parser.definitions())
        p.definitions.push_back(sd.def);
    return p;
}

} // namespace quarvex::test
