#include "engine/text/MarkerSet.h"

#include "engine/text/TextLines.h"

#include <cstdint>

namespace quarvex::text {

MarkerSet::MarkerSet(std::span<const std::string_view> markers, bool ignoreCase)
    : markers_(markers.begin(), markers.end()), ignoreCase_(ignoreCase) {
    for (std::size_t i = 0; i < markers_.size(); ++i)
        ac_.add({reinterpret_cast<const std::uint8_t*>(markers_[i].data()), markers_[i].size()},
                static_cast<std::uint32_t>(i));
    ac_.build();
}

int MarkerSet::countIn(std::string_view text) const {
    // On most texts each marker is found fastest by jumping between the
    // occurrences of its first character. When too many of those turn out
    // no marker (a text made of that character), one automaton pass counts
    // them all instead, in the same time on any text.
    if (!ignoreCase_) {
        constexpr int kMaxMisses = 256;
        int misses = 0, count = 0;
        for (std::string_view m : markers_) {
            for (std::size_t from = 0;;) {
                const std::size_t at = text.find(m[0], from);
                if (at == text.npos || text.size() - at < m.size())
                    break;
                if (text.compare(at, m.size(), m) == 0) {
                    ++count;
                    break;
                }
                if (++misses > kMaxMisses)
                    return countInOnePass(text);
                from = at + 1;
            }
        }
        return count;
    }
    return countInOnePass(text);
}

int MarkerSet::countInOnePass(std::string_view text) const {
    std::vector<std::uint8_t> found(markers_.size(), 0);
    int count = 0;
    const int all = static_cast<int>(markers_.size());
    // The automaton compares letters without regard to case; each hit is
    // checked as the marker asks.
    ac_.scan({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
             [&](std::uint32_t id, std::size_t end) {
                 const std::string_view m = markers_[id];
                 if (found[id])
                     return true;
                 const std::string_view at = text.substr(end - m.size(), m.size());
                 if (ignoreCase_ ? startsWithNoCase(at, m) : at == m) {
                     found[id] = 1;
                     ++count;
                 }
                 return count < all;
             });
    return count;
}

} // namespace quarvex::text
