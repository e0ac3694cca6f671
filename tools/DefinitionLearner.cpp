/*
 * Proposes a definition from sample files of one type and returns it as source text, or an empty
 * string when the samples share nothing usable. It works in three passes that all write into one
 * evidence stream. First, it finds offsets in the first (at most 1024) head bytes where every
 * sample holds the same byte, and keeps up to six of these runs. Second, it finds a run of at
 * least four shared bytes at the end of the tails. Third, when there are several samples, it finds
 * printable strings of five or more bytes that each sample's head contains somewhere. The header
 * and placeholders are written only once at least one evidence line exists, because the header
 * states the sample count.
 */
#include "tools/DefinitionLearner.h"

#include "engine/Definition.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace quarvex::tools {
namespace {

// Offsets looked at for shared bytes, and how many lines of each kind.
constexpr std::size_t kScanBytes = 1024;
constexpr std::size_t kTailScan = 256;
constexpr std::size_t kMaxAtLines = 6;
constexpr std::size_t kMaxHasLines = 4;
constexpr std::size_t kMinString = 5;

// Start offset and length of a run within the scanned span.
struct Run {
    std::size_t start, length;
};

// Every byte is flagged Exact, so the pattern matches exactly these bytes and nothing else.
Pattern bytesPattern(const std::uint8_t* p, std::size_t n) {
    Pattern pat;
    pat.bytes.assign(p, p + n);
    pat.flags.assign(n, Pattern::Exact);
    return pat;
}

// Runs of offsets where every sample holds the same byte. `at(s, i)` gives
// sample s's byte i or -1 when it has none.
template <typename At> std::vector<Run> sharedRuns(std::size_t count, std::size_t span, At at) {
    // Runs are maximal: for heads "ABCx" and "ABDx" this gives {0,2} and {3,1}. With a single
    // sample, every existing byte counts as shared.
    std::vector<Run> runs;
    std::size_t i = 0;
    while (i < span) {
        // False when sample 0 has no byte at k; a -1 from another sample never equals a byte of
        // sample 0.
        auto same = [&](std::size_t k) {
            int b = at(0, k);
            if (b < 0)
                return false;
            for (std::size_t s = 1; s < count; ++s)
                if (at(s, k) != b)
                    return false;
            return true;
        };
        if (!same(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < span && same(j))
            ++j;
        runs.push_back({i, j - i});
        i = j;
    }
    return runs;
}

// ASCII space through tilde; every such byte is nonzero.
bool printable(std::uint8_t c) {
    return c >= 0x20 && c < 0x7F;
}

} // namespace

std::string learnDefinition(const std::vector<FileSample>& samples) {
    if (samples.empty())
        return {};
    std::size_t n = samples.size();
    std::ostringstream out;
    std::size_t lines = 0;

    // Shared bytes at the start. With a single sample everything would be
    // "shared", so only the leading bytes are taken then.
    std::size_t minHead = kScanBytes;
    // The span is the shortest head, capped at kScanBytes, so head[k] stays in range for every
    // sample.
    for (const auto& s : samples)
        minHead = std::min(minHead, s.head.size());
    auto runs = sharedRuns(n, minHead,
                           [&](std::size_t s, std::size_t k) { return int(samples[s].head[k]); });
    // Longest first, but the run at offset 0 always leads.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        // A run at offset 0 sorts before all others; the rest go longest first, and the stable
        // sort keeps ties in offset order.
        if ((a.start == 0) != (b.start == 0))
            return a.start == 0;
        return a.length > b.length;
    });
    std::vector<Run> atRuns;
    for (const Run& r : runs) {
        // At most kMaxAtLines runs are kept; a single sample keeps only the first run, which then
        // spans its whole scanned head.
        if (atRuns.size() >= kMaxAtLines || (n == 1 && !atRuns.empty()))
            break;
        // Single-byte runs are too weak to keep unless they sit at offset 0.
        if (r.length < 2 && r.start != 0)
            continue;
        // A run of 200 shared bytes at offset 10 gives one line at 10 covering its first 64 bytes.
        std::size_t len = std::min<std::size_t>(r.length, 64);
        atRuns.push_back({r.start, len});
    }
    // Runs are chosen by length, but the lines are written in offset order.
    std::sort(atRuns.begin(), atRuns.end(),
              [](const Run& a, const Run& b) { return a.start < b.start; });
    std::ostringstream evidence;
    for (const Run& r : atRuns) {
        // The bytes come from sample 0; every sample holds the same bytes there.
        evidence << "at " << r.start << " = "
                 << bytesPattern(samples[0].head.data() + r.start, r.length).toSource() << "\n";
        ++lines;
    }

    // Shared bytes at the end (ending the same way, e.g. a trailer).
    std::size_t minTail = kTailScan;
    // The tails are compared over their last minTail bytes, aligned at each file's end.
    for (const auto& s : samples)
        minTail = std::min(minTail, s.tail.size());
    // A single sample would trivially share its whole tail, so this pass needs two or more.
    if (n > 1 && minTail > 0) {
        auto endByte = [&](std::size_t s, std::size_t k) {
            const auto& t = samples[s].tail;
            // k = 0 is minTail bytes before the end of each sample's tail.
            return int(t[t.size() - minTail + k]);
        };
        auto tailRuns = sharedRuns(n, minTail, endByte);
        // Searching backwards picks the qualifying run nearest the end.
        auto last = std::find_if(tailRuns.rbegin(), tailRuns.rend(),
                                 [](const Run& r) { return r.length >= 4; });
        if (last != tailRuns.rend()) {
            // Only the run's last 32 bytes are kept. For example, a run at start 200 with length
            // 50 and minTail 256 gives len 32 and start 218, which is written as "end -38".
            std::size_t len = std::min<std::size_t>(last->length, 32);
            std::size_t start = last->start + last->length - len;
            const auto& t = samples[0].tail;
            evidence << "end -" << (minTail - start) << " = "
                     << bytesPattern(t.data() + t.size() - minTail + start, len).toSource() << "\n";
            ++lines;
        }
    }

    // Strings every sample contains somewhere in its first block, longest first.
    if (n > 1) {
        // Printable 5-byte pieces found in every sample; runs of them in the
        // first sample give the candidate strings.
        const auto& h = samples[0].head;
        // Packs five bytes into one integer. The result is 0 when any of them is not printable;
        // since printable bytes are nonzero, a real piece is never 0. The caller must ensure i + 5
        // <= d.size().
        auto gramAt = [](const std::vector<std::uint8_t>& d, std::size_t i) {
            std::uint64_t g = 0;
            for (std::size_t k = 0; k < kMinString; ++k) {
                if (!printable(d[i + k]))
                    return std::uint64_t(0);
                g = (g << 8) | d[i + k];
            }
            return g;
        };
        // Only samples 1..n-1 are indexed; sample 0 is walked directly through common.
        std::vector<std::unordered_set<std::uint64_t>> grams(n);
        for (std::size_t s = 1; s < n; ++s)
            for (std::size_t i = 0; i + kMinString <= samples[s].head.size(); ++i)
                if (auto g = gramAt(samples[s].head, i))
                    grams[s].insert(g);
        // True when the piece at offset i of sample 0 occurs somewhere in every other sample, at
        // any position.
        auto common = [&](std::size_t i) {
            auto g = gramAt(h, i);
            if (!g)
                return false;
            for (std::size_t s = 1; s < n; ++s)
                if (!grams[s].count(g))
                    return false;
            return true;
        };
        std::set<std::string> strings;
        // Consecutive common offsets merge into one string. For example, if offsets 10, 11 and 12
        // are common, the string is bytes 10..16 (seven bytes), capped at 64.
        for (std::size_t i = 0; i + kMinString <= h.size();) {
            if (!common(i)) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + kMinString <= h.size() && common(j))
                ++j;
            std::size_t len = std::min<std::size_t>(j - i + kMinString - 1, 64);
            // The set removes duplicates and orders candidates by content.
            strings.emplace(reinterpret_cast<const char*>(&h[i]), len);
            // Collection stops once more than 256 candidate strings are gathered.
            if (strings.size() > 256)
                break;
            i = j;
        }
        std::vector<std::string> shared;
        for (const auto& str : strings) {
            // Overlapping pieces may come from different places in a sample, so the whole string
            // is searched for again in each sample.
            bool all = std::all_of(samples.begin() + 1, samples.end(), [&](const FileSample& s) {
                return std::search(s.head.begin(), s.head.end(), str.begin(), str.end()) !=
                       s.head.end();
            });
            // Strings already covered by a shared run at a fixed offset add nothing.
            bool covered = false;
            // Checked against the offset runs just chosen, as they appear in sample 0's bytes.
            for (const Run& r : atRuns) {
                std::string_view run(reinterpret_cast<const char*>(h.data() + r.start), r.length);
                covered |= run.find(str) != std::string_view::npos;
            }
            if (all && !covered)
                shared.push_back(str);
        }
        // Longest first; the stable sort keeps equal lengths in the set's order.
        std::stable_sort(shared.begin(), shared.end(),
                         [](const auto& a, const auto& b) { return a.size() > b.size(); });
        std::size_t taken = 0;
        std::vector<std::string> kept;
        for (const auto& str : shared) {
            if (taken >= kMaxHasLines)
                break;
            // Because longer strings come first, a string contained in one already kept is
            // skipped. At most kMaxHasLines "has" lines are written.
            bool inside = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
                return k.find(str) != std::string::npos;
            });
            if (inside)
                continue;
            kept.push_back(str);
            Pattern p = bytesPattern(reinterpret_cast<const std::uint8_t*>(str.data()), str.size());
            evidence << "has = " << p.toSource() << "\n";
            ++taken;
            ++lines;
        }
    }
    // Nothing was shared, so there is no proposal.
    if (lines == 0)
        return {};
    out << "# Proposed from " << n << " sample" << (n == 1 ? "" : "s")
        << ". Name the type, give its extension and MIME type,\n"
           "# check each line against the format's description, then save it in defs/src/.\n"
        << "type = TODO name this type\n"
        << "ext  = TODO\n"
        << "mime = application/x-todo\n"
        << evidence.str();
    return out.str();
}

} // namespace quarvex::tools
