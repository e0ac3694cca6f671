#pragma once
// MD5 (RFC 1321) of byte strings and of whole files, and the hex text of a
// digest. Plain C++ so the command-line tool can use it; holds no state
// between calls, so any number of computations may run at once.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

using Md5Digest = std::array<std::uint8_t, 16>;

// The context of RFC 1321: state words A..D, the bit count (low, high) and the
// part of a 64-byte block not yet transformed.
struct Md5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];
    std::uint8_t buffer[64];
};

void MD5Init(Md5Context& ctx);
void MD5Update(Md5Context& ctx, const void* data, std::size_t len);
// Writes the digest and wipes the whole context.
void MD5Final(Md5Digest& digest, Md5Context& ctx);

// The digest of a byte string in one call.
Md5Digest MD5Of(const void* data, std::size_t len);

// A file that exists but could not be digested: the open failed, it is not a
// regular file, or a read came up short (the file shrank, an I/O error). The
// digest is then not the file's and must not be shown as if it were.
class Md5FileError : public std::runtime_error {
public:
    Md5FileError(const std::string& path, int errorNumber, const std::string& what);
    const std::string& path() const { return path_; }
    // errno of the failed call, or 0 when the file simply ended early.
    int errorNumber() const { return errno_; }

private:
    std::string path_;
    int errno_;
};

enum class Md5Outcome {
    Complete, // the digest covers the whole file
    NoFile,   // nothing of that name, or a folder: the digest is all zero, no reports
    Stopped,  // the stop request ended it early: the digest bytes mean nothing
};

constexpr std::size_t Md5BlockSize = 16384;

// Receives 0, then one percentage per block (the last one 100), then 0 again.
// Runs on the computing thread.
using Md5Progress = std::function<void(std::int32_t percent)>;

// Digests the file at path in blocks of Md5BlockSize bytes. The digest is
// zeroed first. Throws Md5FileError when an existing file cannot be opened or
// read whole; the file is closed and the final 0 reported before it does.
Md5Outcome FileMD5Digest(const std::string& path, Md5Digest& digest,
                         const Md5Progress& progress = {}, const std::atomic<bool>* stop = nullptr);

// 32 lowercase hex digits.
std::string DigestToHex(const Md5Digest& digest);
