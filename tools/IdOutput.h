// How quarvex-id writes one file's candidates: as text or as one JSON line.
#pragma once

#include "engine/Engine.h"

#include <string>
#include <vector>

namespace quarvex::tools {

// A candidate's share of the shown candidates' points, in tenths of a percent,
// rounded half up: 1 point of 16 gives 63 (6.3%).
unsigned shareTenths(std::uint64_t points, std::uint64_t sum);
std::string formatShare(unsigned tenths);     // "6.3"
std::string jsonString(const std::string& s); // quoted, escaped, valid UTF-8

// `candidates` are the shown ones (already cut to -n).
std::string formatText(const std::string& path, const std::vector<Candidate>& candidates);
std::string formatJson(const std::string& path, const std::vector<Candidate>& candidates);

} // namespace quarvex::tools
