// How quarvex-id writes one file's candidates: as text, as one JSON line, as
// a MIME type line, or as an extension mismatch.
#pragma once

#include "engine/Engine.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quarvex::tools {

inline constexpr std::size_t kAllCandidates = std::numeric_limits<std::size_t>::max();

// A candidate's share of all count candidates' sum of points, by the share
// rule the window uses too: "6.3".
std::string shareDecimal(std::uint64_t points, std::uint64_t sum, std::size_t count);

// Quoted and escaped for JSON. Bytes that are not part of valid UTF-8 become
// lone surrogates \udcXX (byte 0xXX -> U+DC00+0xXX), so a reader decoding
// with surrogateescape gets the original bytes back.
std::string jsonString(const std::string& s);

// A file name for text output: unchanged unless it holds control characters
// or bytes that are not UTF-8; then those are written as \n, \r, \t or \xHH
// and backslashes are doubled, so the name cannot move the cursor or spoof
// another line.
std::string escapeName(const std::string& name);

// TYPE/SUBTYPE of a candidate, without parameters ("audio/ogg; codecs=opus"
// gives "audio/ogg").
std::string mimeTypeOf(const Candidate& c);

// The name's extension is not among the usual extensions of the best
// candidate. Files without an extension, without candidates or whose best
// candidate has no usual extension are never mismatches.
struct ExtMismatch {
    std::string found;                 // as in the name, without the dot
    std::vector<std::string> expected; // the best candidate's, most usual first
};
std::optional<ExtMismatch> checkExtension(const std::string& path,
                                          const std::vector<Candidate>& candidates);

struct JsonOptions {
    std::size_t maxCandidates = kAllCandidates;
    // Adds "ext_check": {"found", "expected"} when checkExtension finds a mismatch.
    bool extCheck = false;
};

// `candidates` are all of a file's candidates, best first; shares are of all
// of them, whatever is shown.
std::string formatText(const std::string& path, const std::vector<Candidate>& candidates,
                       std::size_t maxCandidates = kAllCandidates, bool brief = false);
// The one JSON line per file:
// {"path", "candidates": [{"share", "ext", "type", "mime", "points"}...]}
std::string formatJson(const std::string& path, const std::vector<Candidate>& candidates,
                       const JsonOptions& options = {});
// "PATH: TYPE/SUBTYPE" as file --mime-type prints it; emptyFile gives
// inode/x-empty when nothing matched, else application/octet-stream.
std::string formatMimeType(const std::string& path, const std::vector<Candidate>& candidates,
                           bool emptyFile, bool brief = false);
// "PATH: extension .jpg, expected .PNG (Portable Network Graphics)"
std::string formatExtMismatch(const std::string& path, const ExtMismatch& m, const Candidate& best,
                              bool brief = false);

} // namespace quarvex::tools
