/*
 * Carries out the ranking for one sample. match() runs the prefilter, then one string scan over
 * the survivors' `has` patterns, then the clause checks for each definition, and finally ranks the
 * results. An Evidence object lives for a single match() call and caches text classes, ZIP entry
 * names and the inflated gzip head, so each is computed at most once per file and only when a
 * clause asks for it. The index and the text model are filled under call_once, which lets const
 * methods on a shared Matcher write their mutable members.
 */
#include "engine/Matcher.h"

#include "engine/Containers.h"
#include "engine/StringScan.h"
#include "engine/text/TextClassifier.h"

#include <algorithm>
#include <string>

namespace quarvex {

// Evidence that costs more than comparing bytes, worked out once per file
// and only when some definition asks for it.
class Matcher::Evidence {
public:
    // Holds only references, and match() keeps it on its own stack, so it never outlives the
    // sample or the matcher.
    Evidence(const FileSample& s, const Matcher& m) : sample(s), matcher_(m) {}

    const FileSample& sample;

    const std::vector<text::TextClass>& textClasses() {
        // The classifier sees head and the full size, but never the tail.
        if (!textClasses_)
            textClasses_ = text::classify(sample.head, sample.size, matcher_.textModel());
        return *textClasses_;
    }
    const std::vector<std::span<const std::uint8_t>>& entryNames() {
        if (!entryNames_)
            entryNames_ = zipEntryNames(sample);
        return *entryNames_;
    }
    const std::vector<std::uint8_t>& gzipHead() {
        if (!gzipHead_)
            gzipHead_ = inflateGzipHead(sample);
        return *gzipHead_;
    }

private:
    const Matcher& matcher_;
    std::optional<std::vector<text::TextClass>> textClasses_;
    std::optional<std::vector<std::span<const std::uint8_t>>> entryNames_;
    std::optional<std::vector<std::uint8_t>> gzipHead_;
};

Matcher::Matcher(const Package& package) : package_(package) {}

Matcher::~Matcher() = default;

const MatchIndex& Matcher::index() const {
    // The first caller builds the index while any concurrent caller waits; every later call only
    // returns it.
    std::call_once(indexBuilt_,
                   [this] { index_ = std::make_unique<const MatchIndex>(package_.definitions); });
    return *index_;
}

const text::TokenModel& Matcher::textModel() const {
    std::call_once(modelBuilt_, [this] { textModel_ = text::TokenModel(package_.textModel); });
    return textModel_;
}

std::vector<Match> Matcher::match(const FileSample& s) const {
    std::vector<Match> result;
    // An empty file or an empty package yields no matches; this early return also guards s.head[0]
    // in prefilter.
    if (s.head.empty() || package_.definitions.empty())
        return result;
    // found is indexed by position in hasPatterns; survivors come grouped by first byte, then the
    // unindexed ones.
    const std::vector<std::uint32_t> survivors = prefilter(s);
    const std::vector<std::uint8_t> found = scanStrings(s, survivors);
    Evidence evidence(s, *this);
    for (std::uint32_t d : survivors)
        if (auto points = checkClauses(d, found, evidence); points && *points > 0)
            result.push_back({d, *points});
    rank(result);
    return result;
}

// The definitions that can start like this file, and those that do not
// depend on their first bytes; those whose fixed-offset evidence fails are
// out before anything is searched.
std::vector<std::uint32_t> Matcher::prefilter(const FileSample& s) const {
    const MatchIndex& ix = index();
    std::vector<std::uint32_t> survivors;
    for (std::uint32_t d : ix.byFirstByte[s.head[0]])
        if (fixedEvidenceHolds(d, s))
            survivors.push_back(d);
    // Each definition sits either in byFirstByte or in unindexed, and under one case only per head
    // byte, so no survivor is added twice.
    for (std::uint32_t d : ix.unindexed)
        if (fixedEvidenceHolds(d, s))
            survivors.push_back(d);
    return survivors;
}

bool Matcher::fixedEvidenceHolds(std::uint32_t d, const FileSample& s) const {
    const Definition& def = package_.definitions[d];
    for (std::uint16_t k : index().order[d]) {
        const Clause& c = def.clauses[k];
        // Optional clauses cannot disqualify, so they are skipped here.
        if (c.mode == Clause::Mode::Optional)
            continue;
        bool holds;
        // Only At and End are settled here, from head and tail bytes already read; every other
        // kind waits for checkClauses.
        if (c.kind == Clause::Kind::At)
            holds = c.pattern.matchesAt(s.head, c.from);
        else if (c.kind == Clause::Kind::End)
            holds = s.tail.size() >= c.from && c.pattern.matchesAt(s.tail, s.tail.size() - c.from);
        else
            continue;
        // A Required clause must hold and a Not clause must fail, and a mismatch in either
        // direction drops the definition.
        if (holds != (c.mode == Clause::Mode::Required))
            return false;
    }
    return true;
}

// Every `has` pattern the survivors use, sought in the first block, the
// tail, a large archive's central directory (where the entry names behind a
// variable prefix are) and the text of a ZIP package's telling members.
std::vector<std::uint8_t> Matcher::scanStrings(const FileSample& s,
                                               std::span<const std::uint32_t> survivors) const {
    StringScan scan(index(), package_.definitions, survivors);
    scan.scan(s.head);
    // When the file fits in head, tail is a copy of head's end and would only repeat its hits.
    if (s.size > s.head.size())
        scan.scan(s.tail);
    if (!s.directory.empty())
        scan.scan(s.directory);
    // Inflating members is costly, so it happens only while some pattern is still missing and the
    // head begins with PK.
    if (scan.missing() && s.head.size() >= 4 && s.head[0] == 'P' && s.head[1] == 'K') {
        const std::vector<std::uint8_t> members = inflateTellingMembers(s);
        if (!members.empty())
            scan.scan(members);
    }
    return scan.found();
}

// The definition's points, or nothing when a required clause fails or an
// excluded one holds.
std::optional<std::uint64_t> Matcher::checkClauses(std::uint32_t d,
                                                   const std::vector<std::uint8_t>& found,
                                                   Evidence& evidence) const {
    const MatchIndex& ix = index();
    const Definition& def = package_.definitions[d];
    std::uint64_t points = 0;
    for (std::uint16_t k : ix.order[d]) {
        const Clause& c = def.clauses[k];
        // found is looked up only for Has clauses, because clauseHas holds 0 for every other kind.
        const bool hasFound = c.kind == Clause::Kind::Has && found[ix.clauseHas[d][k]] != 0;
        const Outcome o = checkClause(c, hasFound, evidence);
        switch (c.mode) {
        case Clause::Mode::Required:
            if (!o.holds)
                return std::nullopt;
            points += o.gain;
            break;
        case Clause::Mode::Optional:
            if (o.holds)
                points += o.gain;
            break;
        case Clause::Mode::Not:
            if (o.holds)
                return std::nullopt;
            break;
        }
    }
    // For example, a required At clause with fixedCount 4 (4 × 10 = 40) and an optional Has clause
    // that holds with fixedCount 3 (3 × 4 = 12) give 52, and a weight of 2 makes 104.
    return points * def.weight;
}

Matcher::Outcome Matcher::checkClause(const Clause& c, bool hasFound, Evidence& evidence) const {
    const FileSample& s = evidence.sample;
    const std::uint64_t fixed = c.pattern.fixedCount();
    switch (c.kind) {
    case Clause::Kind::At:
        return {c.pattern.matchesAt(s.head, c.from), kAtPoints * fixed};
    case Clause::Kind::AtRange: {
        bool holds = false;
        // Tries every start from from to to inclusive and stops at the first hit; the gain does
        // not depend on which offset matched.
        for (std::uint32_t p = c.from; p <= c.to && !holds; ++p)
            holds = c.pattern.matchesAt(s.head, p);
        return {holds, kRangePoints * fixed};
    }
    case Clause::Kind::End:
        return {s.tail.size() >= c.from && c.pattern.matchesAt(s.tail, s.tail.size() - c.from),
                kEndPoints * fixed};
    case Clause::Kind::Has:
        return {hasFound, kHasPoints * fixed};
    case Clause::Kind::Text:
        for (const auto& tc : evidence.textClasses())
            if (tc.name == c.text)
                return {true, kTextPointsPerConfidence * std::min(tc.confidence, 100u)};
        return {false, 0};
    case Clause::Kind::Entry: {
        bool holds = false;
        for (const auto& name : evidence.entryNames()) {
            // An entry pattern must match at the start of a member name.
            if (c.pattern.matchesAt(name, 0)) {
                holds = true;
                break;
            }
        }
        return {holds, kEntryPoints * fixed};
    }
    case Clause::Kind::GzAt:
        return {c.pattern.matchesAt(evidence.gzipHead(), c.from), kAtPoints * fixed};
    case Clause::Kind::GzHas:
        return {c.pattern.find(evidence.gzipHead()) != std::string::npos, kHasPoints * fixed};
    }
    // Reached only for a kind outside the cases above, which then never holds.
    return {false, 0};
}

// Highest points first; package order first, so equal points keep it through
// the stable sort.
void Matcher::rank(std::vector<Match>& matches) {
    // Survivors arrive grouped by leading byte, not in package order, so this first sort restores
    // package order for ties.
    std::sort(matches.begin(), matches.end(),
              [](const Match& a, const Match& b) { return a.definition < b.definition; });
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.points > b.points; });
}

} // namespace quarvex
