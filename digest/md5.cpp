/*
 * MD5 in two layers. MD5Init, MD5Update and MD5Final carry a context through a stream of bytes: a
 * partial 64-byte block is held in the context's buffer, and whole blocks go to transformBlocks.
 * MD5Of runs all three over one buffer. FileMD5Digest drives the same calls over a regular file
 * read in Md5BlockSize chunks, reports percentages through a callback and polls a stop flag
 * between chunks. A failed open, stat or full read comes out as Md5FileError, while a missing path
 * or a folder comes out as NoFile. DigestToHex turns the digest bytes into lowercase hex.
 */
#include "digest/md5.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// memcpy works at any alignment. The four bytes are read as a little-endian word on every host and
// are swapped only where the native order is big-endian.
inline std::uint32_t loadLE32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

// The inverse of loadLE32: writes v with its least significant byte first, on any host.
inline void storeLE32(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// The round functions, written with fewer operations than the RFC's forms but
// equal to them bit for bit. G's two terms never share a set bit, so its OR is
// an addition, which splits the step into two shorter dependency chains.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return z ^ (x & (y ^ z));
}
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// Expands to two statements with no braces, so it must stand as a whole statement. Callers rotate
// the arguments one place each step, so each of a, b, c and d is updated every fourth step.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                           \
    a += f(b, c, d) + (x) + (t);                                                                   \
    a = std::rotl(a, s) + b

// Here G(b, c, d) is (b & d) | (c & ~d), added in two parts: first the c term with x and t, then
// the d & b term.
#define MD5_STEP_G(a, b, c, d, x, t, s)                                                            \
    a += (~d & c) + (x) + (t);                                                                     \
    a += d & b;                                                                                    \
    a = std::rotl(a, s) + b

// Transforms nblocks consecutive 64-byte blocks, keeping the state in
// registers between them.
void transformBlocks(std::uint32_t state[4], const std::uint8_t* p, std::size_t nblocks) {
    // Precondition: p holds nblocks * 64 readable bytes. With nblocks 0 the state is left
    // unchanged.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; nblocks != 0; --nblocks, p += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = loadLE32(p + 4 * i);
        // Saved so that the block's result is added to the state it started from, in the four
        // additions at the end of the block.
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

        MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

        MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_STEP
#undef MD5_STEP_G

// Closes a descriptor on every way out of the file digest.
class FileHandle {
public:
    // Takes ownership of fd. A negative value means no descriptor, and nothing is closed for it.
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    // Resets fd_ to -1, so the destructor after an explicit close does nothing and a descriptor is
    // never closed twice.
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Reads up to len bytes, going on after partial reads and interruptions.
// Returns the count read; it is short only at the end of the file or on error
// (errno then tells which, 0 for the end).
std::size_t readFully(int fd, std::uint8_t* buf, std::size_t len) {
    std::size_t got = 0;
    // Cleared first, so a short count with errno 0 means end of file and not a stale error from an
    // earlier call.
    errno = 0;
    while (got < len) {
        const ssize_t n = ::read(fd, buf + got, len - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            errno = 0;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    return got;
}

// Called only inside FileMD5Digest's loop, which runs while done < size, so size is above zero and
// the result lies in 0..100. Example: done 1 of size 8 gives 12.5, which rounds to 12; done 1 of
// size 3 gives 33.33, which rounds to 33.
std::int32_t percentOf(std::uint64_t done, std::uint64_t size) {
    // Exact conversions, then round half to even (the default rounding mode).
    const long double ratio = static_cast<long double>(done) / static_cast<long double>(size);
    return static_cast<std::int32_t>(std::nearbyintl(ratio * 100.0L));
}

} // namespace

Md5FileError::Md5FileError(const std::string& path, int errorNumber, const std::string& what)
    : std::runtime_error(what), path_(path), errno_(errorNumber) {}

// The standard MD5 starting state. count is the message length in bits as a 64-bit value: count[0]
// holds the low word and count[1] the high word.
void MD5Init(Md5Context& ctx) {
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.count[0] = ctx.count[1] = 0;
}

void MD5Update(Md5Context& ctx, const void* data, std::size_t len) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    // The number of bytes already waiting in buffer: the bit count divided by 8, modulo 64. It
    // must be read before the count grows. Example: after 70 bytes the count is 560 bits, so index
    // is 6 and 58 bytes complete the block.
    std::size_t index = (ctx.count[0] >> 3) & 0x3f;

    // The length is added modulo 2^64 bits, with the carry going from the low word into the high
    // one.
    const std::uint64_t bits =
        ((std::uint64_t(ctx.count[1]) << 32) | ctx.count[0]) + (std::uint64_t(len) << 3);
    ctx.count[0] = static_cast<std::uint32_t>(bits);
    ctx.count[1] = static_cast<std::uint32_t>(bits >> 32);

    // A partial block is topped up first. If the input cannot fill it, the input is only appended
    // and nothing is transformed.
    if (index != 0) {
        const std::size_t fill = 64 - index;
        if (len < fill) {
            std::memcpy(ctx.buffer + index, in, len);
            return;
        }
        std::memcpy(ctx.buffer + index, in, fill);
        transformBlocks(ctx.state, ctx.buffer, 1);
        in += fill;
        len -= fill;
    }
    // Whole blocks are hashed straight from the caller's memory without copying through buffer.
    if (len >= 64) {
        transformBlocks(ctx.state, in, len / 64);
        in += len & ~std::size_t(63);
        len &= 63;
    }
    // A leftover of under 64 bytes waits at the start of buffer for the next call or for MD5Final.
    if (len != 0)
        std::memcpy(ctx.buffer, in, len);
}

void MD5Final(Md5Digest& digest, Md5Context& ctx) {
    std::uint8_t lengthBytes[8];
    // The length is taken before padding, because the MD5Update calls below also advance the
    // count.
    storeLE32(lengthBytes, ctx.count[0]);
    storeLE32(lengthBytes + 4, ctx.count[1]);

    static const std::uint8_t padding[64] = {0x80};
    const std::size_t index = (ctx.count[0] >> 3) & 0x3f;
    // Pads until the byte count is 56 modulo 64, which leaves room for the 8 length bytes. padLen
    // runs from 1 to 64, so padding (0x80, then zeros) is always long enough. Example: index 10
    // pads 46 bytes; index 60 pads 60 bytes, which produces two more blocks.
    const std::size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(ctx, padding, padLen);
    MD5Update(ctx, lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        storeLE32(digest.data() + 4 * i, ctx.state[i]);
    // volatile so the wipe is not dropped as a dead store
    volatile std::uint8_t* wipe = reinterpret_cast<volatile std::uint8_t*>(&ctx);
    // Afterwards the context is all zeros and must go through MD5Init again before any reuse.
    for (std::size_t i = 0; i < sizeof ctx; ++i)
        wipe[i] = 0;
}

// One-shot digest of a single buffer. A len of 0 gives the digest of empty input.
Md5Digest MD5Of(const void* data, std::size_t len) {
    Md5Context ctx;
    MD5Init(ctx);
    MD5Update(ctx, data, len);
    Md5Digest digest;
    MD5Final(digest, ctx);
    return digest;
}

Md5Outcome FileMD5Digest(const std::string& path, Md5Digest& digest, const Md5Progress& progress,
                         const std::atomic<bool>* stop) {
    // Zeroed first, so every NoFile, Stopped or thrown outcome leaves an all-zero digest behind.
    digest.fill(0);

    struct stat st;
    // stat follows symbolic links. A name that does not exist returns NoFile without throwing, as
    // a folder does.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return Md5Outcome::NoFile;

    // O_NONBLOCK keeps a FIFO from holding the open until a writer comes.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        const int err = errno;
        throw Md5FileError(path, err, std::strerror(err));
    }
    auto report = [&](std::int32_t percent) {
        if (progress)
            progress(percent);
    };

    Md5Outcome outcome = Md5Outcome::Complete;
    try {
        // The kind is checked again on the open descriptor, because that is the file actually
        // read, whatever the path names by now.
        if (::fstat(file.get(), &st) != 0) {
            const int err = errno;
            throw Md5FileError(path, err, std::strerror(err));
        }
        // Pipes, devices and sockets have no size to plan by; only regular
        // files are digested.
        if (!S_ISREG(st.st_mode))
            throw Md5FileError(path, 0, "not a regular file");
        ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

        // The size is fixed here: bytes appended later are not hashed. An empty file skips the
        // loop and gets the digest of empty input.
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        std::uint64_t done = 0;
        alignas(64) std::uint8_t block[Md5BlockSize];
        Md5Context ctx;
        MD5Init(ctx);
        report(0);
        while (done < size) {
            // Checked before each chunk, so a stop takes effect within one chunk's read and hash.
            if (stop && stop->load(std::memory_order_relaxed)) {
                outcome = Md5Outcome::Stopped;
                break;
            }
            const std::size_t len =
                static_cast<std::size_t>(std::min<std::uint64_t>(Md5BlockSize, size - done));
            const std::size_t got = readFully(file.get(), block, len);
            if (got != len) {
                // The file shrank or the read failed: the bytes that would be
                // hashed are not the file's, so there is no digest to give.
                const int err = errno;
                throw Md5FileError(path, err,
                                   err ? std::strerror(err) : "the file ended before its size");
            }
            done += len;
            MD5Update(ctx, block, len);
            report(percentOf(done, size));
        }
        if (outcome == Md5Outcome::Complete)
            MD5Final(digest, ctx);
        else
            digest.fill(0);
    } catch (...) {
        // Any throw leaves a zero digest, a closed file and a final 0 report before it is
        // rethrown.
        digest.fill(0);
        file.close();
        report(0);
        throw;
    }
    file.close();
    // Every run that returns, finished or stopped, ends with a 0 report after its last chunk's
    // percentage.
    report(0);
    return outcome;
}

std::string DigestToHex(const Md5Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    // Each byte becomes two characters, high nibble first, so 0x3a becomes "3a". The string is
    // sized for sixteen bytes, the four 32-bit words MD5Final stores.
    std::string hex(32, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    return hex;
}
