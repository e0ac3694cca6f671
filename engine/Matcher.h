// Ranks the definitions of a package against a file sample, in four steps:
// the prefilter keeps the definitions that can start like the file (indexed
// by the first byte of their pattern at offset 0) and whose fixed-offset
// evidence holds; the string scan finds every `has` pattern of those in one
// pass over the bytes read; the clause checks weigh each survivor's evidence;
// the ranking orders the candidates. The index and the text model are built
// on first use and read-only afterwards, so one Matcher serves many threads
// at once.
#pragma once

#include "engine/FileSample.h"
#include "engine/MatchIndex.h"
#include "engine/Package.h"
#include "engine/text/TokenModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace quarvex {

struct Match {
    std::uint32_t definition; // index into the package's definitions
    std::uint64_t points;
};

class Matcher {
public:
    // Points per matched byte, by kind of evidence.
    static constexpr std::uint64_t kAtPoints = 10;
    static constexpr std::uint64_t kRangePoints = 6;
    static constexpr std::uint64_t kEndPoints = 8;
    static constexpr std::uint64_t kHasPoints = 4;
    static constexpr std::uint64_t kEntryPoints = 6;
    static constexpr std::uint64_t kTextPointsPerConfidence = 2;

    explicit Matcher(const Package& package);
    ~Matcher();
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Candidates ranked by points, highest first; equal points keep the
    // package's order.
    std::vector<Match> match(const FileSample& sample) const;

private:
    class Evidence;
    struct Outcome {
        bool holds;
        std::uint64_t gain; // points when the clause counts
    };

    const MatchIndex& index() const;
    const text::TokenModel& textModel() const;

    std::vector<std::uint32_t> prefilter(const FileSample& s) const;
    bool fixedEvidenceHolds(std::uint32_t d, const FileSample& s) const;
    std::vector<std::uint8_t> scanStrings(const FileSample& s,
                                          std::span<const std::uint32_t> survivors) const;
    std::optional<std::uint64_t>
    checkClauses(std::uint32_t d, const std::vector<std::uint8_t>& found, Evidence& evidence) const;
    Outcome checkClause(const Clause& c, bool hasFound, Evidence& evidence) const;
    static void rank(std::vector<Match>& matches);

    const Package& package_;
    mutable std::once_flag indexBuilt_;
    mutable std::unique_ptr<const MatchIndex> index_;
    mutable std::once_flag modelBuilt_;
    mutable text::TokenModel textModel_;
};

} // namespace quarvex
