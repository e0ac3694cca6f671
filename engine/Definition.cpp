/*
 * Checks one clause against the limits of Definition.h and returns the first broken rule as a
 * message, or an empty string when none is broken.
 */
#include "engine/Definition.h"

namespace quarvex {

std::string checkClause(const Clause& c) {
    using K = Clause::Kind;
    if (c.kind == K::Text) {
        if (c.text.empty() || c.text.size() > 64)
            return "text class must be 1 to 64 characters";
        return {};
    }
    // from is 32 bits and n is 64, so the sums below cannot wrap.
    std::uint64_t n = c.pattern.size();
    // flags holds one entry per pattern byte.
    if (n == 0 || n > kMaxPatternSize || c.pattern.flags.size() != n)
        return "pattern must be 1 to " + std::to_string(kMaxPatternSize) + " bytes";
    for (auto f : c.pattern.flags)
        if (f > Pattern::NoCase)
            return "bad pattern flag";
    switch (c.kind) {
    case K::At:
        if (c.from + n > kHeadSize)
            return "offset + pattern must stay within the first " + std::to_string(kHeadSize) +
                   " bytes";
        break;
    case K::AtRange:
        // With from 10, to 20 and an 8-byte pattern, the last start reads through byte 27, so to +
        // n must not exceed kHeadSize.
        if (c.to < c.from)
            return "range end before its start";
        if (std::uint64_t(c.to) + n > kHeadSize)
            return "range + pattern must stay within the first " + std::to_string(kHeadSize) +
                   " bytes";
        break;
    case K::End:
        // from counts back from the end: from ≥ n keeps the pattern before the end, and from ≤
        // kTailSize keeps it in the tail.
        if (c.from < n || c.from > kTailSize)
            return "end offset must be at least the pattern's size and at most " +
                   std::to_string(kTailSize);
        break;
    case K::GzAt:
        if (c.from + n > kInflateSize)
            return "offset + pattern must stay within the first " + std::to_string(kInflateSize) +
                   " decompressed bytes";
        break;
    default:
        break;
    }
    return {};
}

} // namespace quarvex
