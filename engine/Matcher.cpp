#include "engine/Matcher.h"

#include "engine/text/TextClassifier.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <zlib.h>

namespace quarvex {
namespace {

constexpr std::size_t kMaxKeyLength = 6;

std::uint32_t rd16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Entry names of a ZIP archive as far as the bytes read show them: the local
// file headers in the first block and the central directory in the tail.
std::vector<std::string> zipEntryNames(const FileSample& s) {
    std::vector<std::string> names;
    auto collect = [&](const std::vector<std::uint8_t>& d, std::uint8_t kind, std::size_t nameLenAt,
                       std::size_t nameAt) {
        for (std::size_t p = 0; p + nameAt <= d.size(); ++p) {
            if (d[p] != 'P' || d[p + 1] != 'K' || d[p + 2] != kind || d[p + 3] != kind + 1)
                continue;
            std::size_t len = rd16(&d[p + nameLenAt]);
            if (len == 0 || p + nameAt + len > d.size())
                continue;
            names.emplace_back(reinterpret_cast<const char*>(&d[p + nameAt]), len);
            if (names.size() >= 4096)
                return;
        }
    };
    collect(s.head, 3, 26, 30);
    collect(s.tail, 1, 28, 46);
    collect(s.directory, 1, 28, 46);
    return names;
}

// Inflates the start of a deflate stream (windowBits as zlib takes them: raw,
// or gzip-wrapped) into at most kInflateSize bytes appended to out; appends
// nothing when the data does not decompress.
void inflatePrefix(std::span<const std::uint8_t> in, int windowBits, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return;
    std::size_t start = out.size();
    out.resize(start + kInflateSize);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data() + start;
    z.avail_out = kInflateSize;
    int rc = inflate(&z, Z_SYNC_FLUSH);
    std::size_t produced = kInflateSize - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        produced = 0;
    out.resize(start + produced);
}

// The first kInflateSize bytes of a gzip stream's decompressed data; empty
// when the sample is no gzip stream or does not decompress.
std::vector<std::uint8_t> inflateHead(const FileSample& s) {
    std::vector<std::uint8_t> out;
    if (s.head.size() >= 18 && s.head[0] == 0x1F && s.head[1] == 0x8B)
        inflatePrefix(s.head, 16 + MAX_WBITS, out);
    return out;
}

std::uint32_t rd32(const std::uint8_t* p) {
    return rd16(p) | (rd16(p + 2) << 16);
}

// The small members of a ZIP package whose text tells its kind: the content
// types of Office Open XML, the mimetype and manifest of OpenDocument. When
// they are deflated and start in the first block, the start of their text is
// searched by `has` like the bytes of the file.
std::vector<std::uint8_t> inflateTellingMembers(const FileSample& s) {
    std::vector<std::uint8_t> out;
    const auto& d = s.head;
    auto isHeader = [&](std::size_t p) {
        return p + 30 <= d.size() && d[p] == 'P' && d[p + 1] == 'K' && d[p + 2] == 3 &&
               d[p + 3] == 4;
    };
    std::size_t p = 0;
    for (int members = 0; members < 64 && isHeader(p); ++members) {
        const unsigned flags = rd16(&d[p + 6]);
        const unsigned method = rd16(&d[p + 8]);
        const std::uint32_t packed = rd32(&d[p + 18]);
        const std::size_t nameLen = rd16(&d[p + 26]);
        const std::size_t data = p + 30 + nameLen + rd16(&d[p + 28]);
        if (data > d.size())
            break;
        const std::string_view name(reinterpret_cast<const char*>(&d[p + 30]), nameLen);
        const bool telling = name == "[Content_Types].xml" || name == "mimetype" ||
                             name == "META-INF/manifest.xml";
        const bool sized = !(flags & 8) || packed != 0;
        if (telling && method == 8) {
            std::size_t end = sized ? std::min<std::size_t>(d.size(), data + packed) : d.size();
            inflatePrefix(std::span(d).subspan(data, end - data), -MAX_WBITS, out);
        }
        if (sized) {
            p = data + packed;
            continue;
        }
        // The size follows the data: look for the next member's header.
        static constexpr std::uint8_t sig[] = {'P', 'K', 3, 4};
        auto next = std::search(d.begin() + static_cast<std::ptrdiff_t>(data), d.end(),
                                std::begin(sig), std::end(sig));
        p = static_cast<std::size_t>(next - d.begin());
    }
    return out;
}

} // namespace

Matcher::Matcher(const Package& package) : package_(package) {}

void Matcher::buildIndex() const {
    Index& ix = index_;
    std::map<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>, std::uint32_t> unique;
    const auto& defs = package_.definitions;
    ix.clauseHas.resize(defs.size());
    for (std::uint32_t d = 0; d < defs.size(); ++d) {
        const Definition& def = defs[d];
        const Clause* lead = nullptr;
        for (const Clause& c : def.clauses)
            if (c.mode == Clause::Mode::Required && c.kind == Clause::Kind::At && c.from == 0 &&
                c.pattern.flags[0] != Pattern::Any) {
                lead = &c;
                break;
            }
        if (lead) {
            std::uint8_t b = lead->pattern.bytes[0];
            std::uint8_t lower = foldCase(b);
            if (lead->pattern.flags[0] == Pattern::NoCase && lower >= 'a' && lower <= 'z') {
                ix.byFirstByte[lower].push_back(d);
                ix.byFirstByte[lower - 32].push_back(d);
            } else {
                ix.byFirstByte[b].push_back(d);
            }
        } else {
            ix.unindexed.push_back(d);
        }
        auto cost = [](Clause::Kind k) {
            switch (k) {
            case Clause::Kind::At:
            case Clause::Kind::End:
                return 0;
            case Clause::Kind::Has:
                return 1;
            case Clause::Kind::AtRange:
                return 2;
            case Clause::Kind::Entry:
                return 3;
            case Clause::Kind::GzAt:
            case Clause::Kind::GzHas:
                return 4;
            default:
                return 5;
            }
        };
        auto& order = ix.order.emplace_back(def.clauses.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = static_cast<std::uint16_t>(k);
        std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
            return cost(def.clauses[a].kind) < cost(def.clauses[b].kind);
        });
        auto& ch = ix.clauseHas[d];
        ch.assign(def.clauses.size(), 0);
        for (std::size_t k = 0; k < def.clauses.size(); ++k) {
            const Clause& c = def.clauses[k];
            if (c.kind != Clause::Kind::Has)
                continue;
            auto [it, fresh] = unique.emplace(std::make_pair(c.pattern.bytes, c.pattern.flags),
                                              static_cast<std::uint32_t>(ix.hasPatterns.size()));
            if (fresh) {
                ix.hasPatterns.push_back(c.pattern);
                ix.excludes.push_back(0);
            }
            ch[k] = it->second;
            if (c.mode == Clause::Mode::Not)
                ix.excludes[it->second] = 1;
        }
    }
    // The AC key of a pattern is the start of its longest run without
    // wildcards; a hit is checked against the whole pattern. Short keys keep
    // the transition table small enough to stay in cache during the scan.
    for (std::uint32_t p = 0; p < ix.hasPatterns.size(); ++p) {
        const Pattern& pat = ix.hasPatterns[p];
        std::size_t best = 0, bestLen = 0;
        for (std::size_t i = 0; i < pat.size();) {
            if (pat.flags[i] == Pattern::Any) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < pat.size() && pat.flags[j] != Pattern::Any)
                ++j;
            if (j - i > bestLen) {
                best = i;
                bestLen = j - i;
            }
            i = j;
        }
        if (bestLen == 0) {
            ix.keyless.push_back(p);
            continue;
        }
        bestLen = std::min<std::size_t>(bestLen, kMaxKeyLength);
        ix.ac.add(std::span(pat.bytes).subspan(best, bestLen),
                  static_cast<std::uint32_t>(ix.keys.size()));
        ix.keys.push_back(
            {p, static_cast<std::uint32_t>(best), static_cast<std::uint32_t>(bestLen)});
    }
    ix.ac.build();
}

std::vector<Match> Matcher::match(const FileSample& s) const {
    std::call_once(built_, [this] { buildIndex(); });
    const Index& ix = index_;
    const auto& defs = package_.definitions;
    std::vector<Match> result;
    if (s.head.empty() || defs.empty())
        return result;

    // The definitions that can start like this file, and those that do not
    // depend on their first bytes; those whose fixed-offset evidence fails
    // are out before anything is searched.
    auto fixedHold = [&](std::uint32_t d) {
        const Definition& def = defs[d];
        for (std::uint16_t k : ix.order[d]) {
            const Clause& c = def.clauses[k];
            if (c.mode == Clause::Mode::Optional)
                continue;
            bool holds;
            if (c.kind == Clause::Kind::At)
                holds = c.pattern.matchesAt(s.head, c.from);
            else if (c.kind == Clause::Kind::End)
                holds =
                    s.tail.size() >= c.from && c.pattern.matchesAt(s.tail, s.tail.size() - c.from);
            else
                continue;
            if (holds != (c.mode == Clause::Mode::Required))
                return false;
        }
        return true;
    };
    std::vector<std::uint32_t> survivors;
    for (std::uint32_t d : ix.byFirstByte[s.head[0]])
        if (fixedHold(d))
            survivors.push_back(d);
    for (std::uint32_t d : ix.unindexed)
        if (fixedHold(d))
            survivors.push_back(d);

    // Every `has` pattern the survivors use, found in one pass over the first
    // block and one over the tail. A survivor that a found `not has` rules
    // out needs nothing more, and the pass ends once every pattern a live
    // survivor uses has been found.
    std::vector<std::uint16_t> users(ix.hasPatterns.size(), 0);
    std::vector<std::uint8_t> found(ix.hasPatterns.size(), 0);
    std::vector<std::uint8_t> ruledOut(survivors.size(), 0);
    std::size_t missing = 0;
    auto forEachHas = [&](std::uint32_t d, auto&& f) {
        const auto& clauses = defs[d].clauses;
        for (std::size_t k = 0; k < clauses.size(); ++k)
            if (clauses[k].kind == Clause::Kind::Has)
                f(clauses[k], ix.clauseHas[d][k]);
    };
    for (std::uint32_t d : survivors)
        forEachHas(d, [&](const Clause&, std::uint32_t p) {
            if (users[p]++ == 0)
                ++missing;
        });
    auto mark = [&](std::uint32_t p) {
        if (found[p])
            return;
        found[p] = 1;
        if (users[p])
            --missing;
        if (!ix.excludes[p])
            return;
        for (std::size_t i = 0; i < survivors.size(); ++i) {
            if (ruledOut[i])
                continue;
            bool excluded = false;
            forEachHas(survivors[i], [&](const Clause& c, std::uint32_t q) {
                excluded = excluded || (q == p && c.mode == Clause::Mode::Not);
            });
            if (!excluded)
                continue;
            ruledOut[i] = 1;
            forEachHas(survivors[i], [&](const Clause&, std::uint32_t q) {
                if (--users[q] == 0 && !found[q])
                    --missing;
            });
        }
    };
    auto scan = [&](const std::vector<std::uint8_t>& data) {
        std::span<const std::uint8_t> d(data);
        for (std::uint32_t p : ix.keyless)
            if (d.size() >= ix.hasPatterns[p].size())
                mark(p);
        if (missing == 0)
            return;
        ix.ac.scan(d, [&](std::uint32_t id, std::size_t end) {
            const HasKey& k = ix.keys[id];
            if (found[k.pattern])
                return true;
            std::size_t keyStart = end - k.keySize;
            if (keyStart >= k.keyOffset &&
                ix.hasPatterns[k.pattern].matchesAt(d, keyStart - k.keyOffset))
                mark(k.pattern);
            return missing > 0;
        });
    };
    scan(s.head);
    if (s.size > s.head.size())
        scan(s.tail);
    // A large archive's entry names sit in its central directory; strings
    // that name entries behind a variable prefix are found there.
    if (!s.directory.empty())
        scan(s.directory);
    if (missing > 0 && s.head.size() >= 4 && s.head[0] == 'P' && s.head[1] == 'K') {
        const std::vector<std::uint8_t> members = inflateTellingMembers(s);
        if (!members.empty())
            scan(members);
    }

    // Costlier evidence, worked out once per file when a definition asks.
    std::optional<std::vector<text::TextClass>> textClasses;
    std::optional<std::vector<std::string>> entries;
    std::optional<std::vector<std::uint8_t>> inflated;

    auto evaluate = [&](std::uint32_t d) -> std::optional<std::uint64_t> {
        const Definition& def = defs[d];
        std::uint64_t points = 0;
        for (std::uint16_t k : ix.order[d]) {
            const Clause& c = def.clauses[k];
            std::uint64_t gain = 0;
            bool holds = false;
            switch (c.kind) {
            case Clause::Kind::At:
                holds = c.pattern.matchesAt(s.head, c.from);
                gain = kAtPoints * c.pattern.fixedCount();
                break;
            case Clause::Kind::AtRange:
                for (std::uint32_t p = c.from; p <= c.to && !holds; ++p)
                    holds = c.pattern.matchesAt(s.head, p);
                gain = kRangePoints * c.pattern.fixedCount();
                break;
            case Clause::Kind::End:
                holds =
                    s.tail.size() >= c.from && c.pattern.matchesAt(s.tail, s.tail.size() - c.from);
                gain = kEndPoints * c.pattern.fixedCount();
                break;
            case Clause::Kind::Has:
                holds = found[ix.clauseHas[d][k]] != 0;
                gain = kHasPoints * c.pattern.fixedCount();
                break;
            case Clause::Kind::Text:
                if (!textClasses)
                    textClasses = text::classify(s.head, s.size, package_.textModel);
                for (const auto& tc : *textClasses)
                    if (tc.name == c.text) {
                        holds = true;
                        gain = kTextPointsPerConfidence * std::min(tc.confidence, 100u);
                        break;
                    }
                break;
            case Clause::Kind::Entry:
                if (!entries)
                    entries = zipEntryNames(s);
                for (const auto& name : *entries) {
                    std::span<const std::uint8_t> n(
                        reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
                    if (c.pattern.matchesAt(n, 0)) {
                        holds = true;
                        break;
                    }
                }
                gain = kEntryPoints * c.pattern.fixedCount();
                break;
            case Clause::Kind::GzAt:
            case Clause::Kind::GzHas:
                if (!inflated)
                    inflated = inflateHead(s);
                holds = c.kind == Clause::Kind::GzAt
                            ? c.pattern.matchesAt(*inflated, c.from)
                            : c.pattern.find(*inflated) != std::string::npos;
                gain = (c.kind == Clause::Kind::GzAt ? kAtPoints : kHasPoints) *
                       c.pattern.fixedCount();
                break;
            }
            switch (c.mode) {
            case Clause::Mode::Required:
                if (!holds)
                    return std::nullopt;
                points += gain;
                break;
            case Clause::Mode::Optional:
                if (holds)
                    points += gain;
                break;
            case Clause::Mode::Not:
                if (holds)
                    return std::nullopt;
                break;
            }
        }
        return points * def.weight;
    };

    for (std::uint32_t d : survivors)
        if (auto pts = evaluate(d); pts && *pts > 0)
            result.push_back({d, *pts});
    // Package order first, so equal points keep it through the stable sort.
    std::sort(result.begin(), result.end(),
              [](const Match& a, const Match& b) { return a.definition < b.definition; });
    std::stable_sort(result.begin(), result.end(),
                     [](const Match& a, const Match& b) { return a.points > b.points; });
    return result;
}

} // namespace quarvex
