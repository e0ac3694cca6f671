/*
 * Reads and writes the binary package: a fixed header (signature, version, definition count,
 * payload size, CRC-32, text model size), then definition records each prefixed with its length,
 * then the raw text model bytes, with all integers little-endian. serialize() writes placeholders
 * for the sizes and the checksum and patches them once the bytes after them are known; the
 * checksum goes last because it covers everything else. load() rejects the whole package on a bad
 * header or checksum, but drops a malformed record alone and keeps the rest.
 */
#include "engine/Package.h"

#include "engine/ByteReader.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace quarvex {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'X', 'D', 'E', 'F', 'S', 0x1A};

// put32 overwrites four bytes already written, for fields whose value is known only later.
class Writer {
public:
    std::vector<std::uint8_t> out;
    void u8(std::uint8_t v) { out.push_back(v); }
    void u16(std::uint16_t v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void bytes(const void* p, std::size_t n) {
        auto b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void str(const std::string& s) {
        u16(static_cast<std::uint16_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

// CRC-32 of the whole package with its checksum field taken as zero, so the
// header's counts and sizes are covered too.
std::uint32_t crc(std::span<const std::uint8_t> d) {
    static const std::uint8_t zero[4] = {};
    uLong c = crc32(0L, Z_NULL, 0);
    // The first 20 bytes (signature, version, count, payload size) go in as they are, bytes 20 to
    // 23 as zeros, then everything from byte 24 on.
    c = crc32(c, d.data(), 20);
    c = crc32(c, zero, 4);
    d = d.subspan(24);
    c = crc32_z(c, d.data(), d.size());
    return static_cast<std::uint32_t>(c);
}

// Accepts a record only when every field is within its limits, every clause passes checkClause, at
// least one clause is Required, and the record is used up exactly.
bool readRecord(std::span<const std::uint8_t> rec, Definition& def) {
    ByteReader r(rec);
    def.type = r.str(kMaxTextSize);
    def.ext = r.str(kMaxTextSize);
    def.mime = r.str(kMaxTextSize);
    def.weight = r.u16();
    std::uint32_t count = r.u16();
    if (!r.ok() || def.type.empty() || def.weight < 1 || def.weight > kMaxWeight ||
        count > kMaxClauses)
        return false;
    bool required = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        Clause c;
        std::uint8_t kind = r.u8(), mode = r.u8();
        // Kind and mode are checked against Last before the casts, so a byte out of range never
        // becomes an enum value.
        if (kind > static_cast<std::uint8_t>(Clause::Kind::Last) ||
            mode > static_cast<std::uint8_t>(Clause::Mode::Last))
            return false;
        c.kind = static_cast<Clause::Kind>(kind);
        c.mode = static_cast<Clause::Mode>(mode);
        c.from = r.u32();
        c.to = r.u32();
        // A Text clause stores a class name of at most 64 bytes instead of a pattern.
        if (c.kind == Clause::Kind::Text) {
            c.text = r.str(64);
        } else {
            std::size_t n = r.u16();
            if (n > kMaxPatternSize)
                return false;
            // Bytes and flags are two arrays of n bytes each, one after the other.
            auto b = r.take(n);
            auto f = r.take(n);
            c.pattern.bytes.assign(b.begin(), b.end());
            c.pattern.flags.assign(f.begin(), f.end());
        }
        if (!r.ok() || !checkClause(c).empty())
            return false;
        required |= c.mode == Clause::Mode::Required;
        def.clauses.push_back(std::move(c));
    }
    return r.ok() && r.left() == 0 && required;
}

} // namespace

std::vector<std::uint8_t> Package::serialize() const {
    Writer w;
    w.bytes(kMagic, sizeof kMagic);
    w.u32(kVersion);
    w.u32(static_cast<std::uint32_t>(definitions.size()));
    // Placeholders patched at the end; the model size follows, then a field of zero.
    w.u32(0); // payload size
    w.u32(0); // crc
    w.u32(static_cast<std::uint32_t>(textModel.size()));
    w.u32(0);
    for (const Definition& d : definitions) {
        // The record length is written as 0 and patched once the record is complete; it excludes
        // its own four bytes.
        std::size_t lenAt = w.out.size();
        w.u32(0);
        w.str(d.type);
        w.str(d.ext);
        w.str(d.mime);
        w.u16(static_cast<std::uint16_t>(d.weight));
        w.u16(static_cast<std::uint16_t>(d.clauses.size()));
        for (const Clause& c : d.clauses) {
            w.u8(static_cast<std::uint8_t>(c.kind));
            w.u8(static_cast<std::uint8_t>(c.mode));
            w.u32(c.from);
            w.u32(c.to);
            if (c.kind == Clause::Kind::Text) {
                w.str(c.text);
            } else {
                w.u16(static_cast<std::uint16_t>(c.pattern.size()));
                w.bytes(c.pattern.bytes.data(), c.pattern.size());
                w.bytes(c.pattern.flags.data(), c.pattern.size());
            }
        }
        w.put32(lenAt, static_cast<std::uint32_t>(w.out.size() - lenAt - 4));
    }
    w.bytes(textModel.data(), textModel.size());
    w.put32(16, static_cast<std::uint32_t>(w.out.size() - kHeaderSize));
    // The CRC is computed last so that it covers the payload size patched just above.
    w.put32(20, crc(w.out));
    return w.out;
}

Package Package::load(std::span<const std::uint8_t> bytes) {
    Package p;
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return p;
    ByteReader h(bytes.subspan(8, kHeaderSize - 8));
    std::uint32_t version = h.u32(), count = h.u32(), payloadSize = h.u32(), sum = h.u32(),
                  modelSize = h.u32();
    // payloadSize must equal exactly the bytes after the header, and the model must fit inside it,
    // so the subspans below stay in range.
    if (version != kVersion || count > kMaxDefinitions ||
        payloadSize != bytes.size() - kHeaderSize || modelSize > payloadSize)
        return p;
    if (crc(bytes) != sum)
        return p;
    auto payload = bytes.subspan(kHeaderSize);
    auto records = payload.first(payloadSize - modelSize);
    ByteReader r(records);
    p.definitions.reserve(count);
    // Stops after count records or when the records run out, whichever comes first; fewer records
    // than count is not an error.
    for (std::uint32_t i = 0; i < count && r.left() > 0; ++i) {
        std::uint32_t len = r.u32();
        auto rec = r.take(len);
        if (!r.ok())
            break; // a length past the end: nothing after it can be trusted
        Definition d;
        // A bad record is skipped alone, and its length prefix still leads to the next one.
        if (readRecord(rec, d))
            p.definitions.push_back(std::move(d));
    }
    // The model is the last modelSize bytes of the payload.
    auto model = payload.subspan(payloadSize - modelSize);
    p.textModel.assign(model.begin(), model.end());
    return p;
}

Package Package::loadFile(const std::filesystem::path& path, std::string* error) {
    // O_NONBLOCK keeps the open from waiting when the path names a FIFO; the fstat below then
    // refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = std::string("cannot open: ") + std::strerror(errno);
        return {};
    }
    struct stat st {};
    constexpr off_t kMaxPackage = 256 * 1024 * 1024;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxPackage) {
        ::close(fd);
        if (error)
            *error = "not a regular file of sensible size";
        return {};
    }
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Reads until the buffer is full, at end of file or on an error. A short result fails load()'s
    // payload size check, so a file that shrank while being read yields an empty package.
    while (got < buf.size()) {
        ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buf.resize(got);
    Package p = load(buf);
    // Any empty result, whether from a bad header, a bad checksum or records that all fail, is
    // reported only by this message.
    if (error && p.definitions.empty())
        *error = "no valid definitions in the package";
    return p;
}

} // namespace quarvex
