// The four exported functions of libtridlib.so, over one engine per process.
#include "engine/tridlib.h"

#include "engine/Engine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

// C linkage and default visibility export these names unmangled from the shared library.
#define TRID_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using quarvex::Candidate;
using quarvex::Engine;

// Every exported call locks this one mutex, so calls from several threads run one at a time over
// shared state.
struct LibraryState {
    std::mutex mutex;
    std::shared_ptr<const Engine> engine;
    // What the loaded package was read from; an unchanged file is not reloaded.
    std::string packagePath;
    struct stat packageStat {};
    std::string submitted;
    bool hasSubmitted = false;
    std::vector<Candidate> results;
};

LibraryState& state() {
    static LibraryState s;
    return s;
}

// A file counts as unchanged only when device, inode, size and modification time, down to
// nanoseconds, all match.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Copies text into buffer, cut at a character boundary to fit with its zero.
int writeText(char* buffer, const std::string& text) {
    // With a null buffer this returns the capped length, without stepping back to a character
    // boundary.
    if (!buffer)
        return static_cast<int>(std::min<std::size_t>(text.size(), TRID_INFO_BUFFER_SIZE - 1));
    std::size_t n = std::min<std::size_t>(text.size(), TRID_INFO_BUFFER_SIZE - 1);
    // When the text is cut, n steps back over UTF-8 continuation bytes (10xxxxxx). So a cut inside
    // a multibyte character moves to that character's lead byte.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int writeNumber(char* buffer, long long value) {
    // The value is clamped to 0 through INT_MAX. The number itself is returned, not the length of
    // its text.
    int v = static_cast<int>(std::clamp<long long>(value, 0, INT_MAX));
    writeText(buffer, std::to_string(v));
    return v;
}

} // namespace

TRID_EXPORT int TrID_LoadDefsPack(const char* folder) {
    LibraryState& s = state();
    std::lock_guard lock(s.mutex);
    // A null or empty folder gives the relative path "defs.qpk".
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "defs.qpk";
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    // A missing file, a different path or a changed stat always leads to a reload.
    if (exists && s.engine && path == s.packagePath && sameFile(st, s.packageStat))
        return static_cast<int>(s.engine->definitionCount());
    // The old engine is replaced, and the new stat is recorded even when stat failed.
    s.engine = Engine::fromFile(path);
    s.packagePath = path;
    s.packageStat = st;
    // A package with no definitions leaves no engine, so Analyze returns 0 until a good package is
    // loaded.
    if (s.engine->definitionCount() == 0)
        s.engine.reset();
    return s.engine ? static_cast<int>(std::min<std::size_t>(s.engine->definitionCount(), INT_MAX))
                    : 0;
}

TRID_EXPORT int TrID_SubmitFileA(const char* path) {
    LibraryState& s = state();
    std::lock_guard lock(s.mutex);
    s.results.clear();
    // Only the path is stored, and earlier results are dropped; the file is read later by Analyze.
    s.hasSubmitted = path != nullptr;
    s.submitted = path ? path : "";
    return s.hasSubmitted ? 1 : 0;
}

TRID_EXPORT int TrID_Analyze(void) {
    LibraryState& s = state();
    std::lock_guard lock(s.mutex);
    s.results.clear();
    // Results stay empty on every failure, so GetInfo then reports a count of 0.
    if (!s.engine || !s.hasSubmitted)
        return 0;
    quarvex::Identification r = s.engine->identifyFile(s.submitted);
    if (!r.ok)
        return 0;
    s.results = std::move(r.candidates);
    return 1;
}

TRID_EXPORT int TrID_GetInfo(int code, int index, char* buffer) {
    LibraryState& s = state();
    std::lock_guard lock(s.mutex);
    // The buffer is emptied first, so a code or index that yields nothing leaves an empty string.
    if (buffer)
        buffer[0] = 0;
    const Candidate* c = nullptr;
    // index counts from 1. An index out of range leaves c null, and the per-result codes then
    // return 0.
    if (index >= 1 && static_cast<std::size_t>(index) <= s.results.size())
        c = &s.results[static_cast<std::size_t>(index) - 1];
    switch (code) {
    case TRID_INFO_RES_COUNT:
        return writeNumber(buffer, static_cast<long long>(s.results.size()));
    case TRID_INFO_DEFS_COUNT:
        return writeNumber(buffer,
                           s.engine ? static_cast<long long>(s.engine->definitionCount()) : 0);
    case TRID_INFO_RES_TYPE:
        return c ? writeText(buffer, c->type) : 0;
    case TRID_INFO_RES_EXT:
        return c ? writeText(buffer, c->ext) : 0;
    case TRID_INFO_RES_POINTS:
        return c ? writeNumber(buffer,
                               static_cast<long long>(std::min<std::uint64_t>(c->points, INT_MAX)))
                 : 0;
    default:
        return 0;
    }
}
