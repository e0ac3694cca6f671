/*
 * Checks a learned proposal in two ways: whether its single definition tests only zero bytes, and,
 * by leave-one-out, whether a definition relearned without each chosen sample still matches that
 * sample through the engine. Each failed check adds a warning, and the review counts the samples
 * checked and recognised.
 */
#include "tools/ProposalCheck.h"

#include "engine/Engine.h"
#include "engine/SourceParser.h"
#include "tools/DefinitionLearner.h"

#include <algorithm>

namespace quarvex::tools {
namespace {

// Any parse error yields no definitions, which the callers treat as no usable proposal.
std::vector<Definition> parse(const std::string& text) {
    SourceParser parser;
    parser.parse(text, "proposal");
    parser.finish();
    if (!parser.errors().empty())
        return {};
    std::vector<Definition> out;
    for (const auto& sd : parser.definitions())
        out.push_back(sd.def);
    return out;
}

bool onlyZeroBytes(const Definition& d) {
    // Not clauses and Any positions are skipped, so a definition with no fixed nonzero byte,
    // including one with no clauses, counts as zero-only.
    for (const Clause& c : d.clauses) {
        if (c.mode == Clause::Mode::Not)
            continue;
        for (std::size_t i = 0; i < c.pattern.size(); ++i)
            if (c.pattern.flags[i] != Pattern::Any && c.pattern.bytes[i] != 0)
                return false;
    }
    return true;
}

} // namespace

ProposalReview reviewProposal(const std::string& proposal, const std::vector<FileSample>& samples,
                              const std::vector<std::string>& names) {
    ProposalReview review;
    auto defs = parse(proposal);
    if (defs.size() == 1 && onlyZeroBytes(defs.front()))
        review.warnings.push_back(
            "weak evidence: the proposal rests only on runs of zero bytes, which many files have");

    const std::size_t n = samples.size();
    if (n < 2) {
        review.warnings.push_back(
            "a single sample: every byte of it looks shared and nothing checks the proposal; "
            "give more samples");
        return review;
    }
    const std::size_t turns = std::min(n, kMaxLeftOut);
    for (std::size_t t = 0; t < turns; ++t) {
        // Spreads the left-out samples evenly. With n 100 and 32 turns, t 1 leaves out sample 3
        // and t 31 leaves out sample 96. With n up to 32, each sample is left out once.
        std::size_t out = t * n / turns;
        std::vector<FileSample> others;
        others.reserve(n - 1);
        for (std::size_t i = 0; i < n; ++i)
            if (i != out)
                others.push_back(samples[i]);
        ++review.checked;
        auto without = parse(learnDefinition(others));
        bool met = false;
        if (!without.empty()) {
            Package package;
            package.definitions = std::move(without);
            met = !Engine(std::move(package)).identify(samples[out]).empty();
        }
        if (met)
            ++review.recognised;
        else
            review.warnings.push_back("weak evidence: " + names[out] +
                                      " does not meet the proposal learned from the other "
                                      "samples; the samples may not all be of one type, or "
                                      "too few to tell what is fixed");
    }
    return review;
}

} // namespace quarvex::tools
