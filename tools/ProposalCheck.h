// Second opinions on a learned definition: is its evidence more than runs of
// zero bytes, and does a proposal built without a sample still recognise it
// (leave-one-out)?
#pragma once

#include "engine/FileSample.h"

#include <string>
#include <vector>

namespace quarvex::tools {

struct ProposalReview {
    std::size_t checked = 0;    // samples left out in turn
    std::size_t recognised = 0; // of those, recognised by the proposal made without them
    std::vector<std::string> warnings;
};

// At most this many samples are left out in turn; with more samples, that
// many are taken spread evenly over them.
inline constexpr std::size_t kMaxLeftOut = 32;

// `proposal` is learnDefinition(samples); names[i] names samples[i].
ProposalReview reviewProposal(const std::string& proposal, const std::vector<FileSample>& samples,
                              const std::vector<std::string>& names);

} // namespace quarvex::tools
