#pragma once
// The one rule for a candidate's share, used by the window and by quarvex-id.
// Plain C++: neither the engine nor Qt is needed to compute it.
#include <cstdint>
#include <string>

namespace quarvex {

// points in percent of sum. When the points add up to nothing, each of the
// `count` candidates gets an equal share.
long double candidateShare(std::int64_t points, std::int64_t sum, int count);

// The share with one decimal, a half going up on its 18-significant-digit
// decimal value, so 6.25 gives "6.3" and 0.15 gives "0.2" although neither is
// exact in binary. The decimal point is '.'.
std::string shareOneDecimal(long double share);

} // namespace quarvex
