// A fixed set of marker strings sought in a text. Seeking each marker on its
// own costs a comparison wherever its first character occurs, which a text
// made of that character (a run of '(' against Lisp forms) turns into
// markers x length comparisons; such a text is counted in one automaton
// pass, which costs the same on any text.
#pragma once

#include "engine/AhoCorasick.h"

#include <span>
#include <string_view>
#include <vector>

namespace quarvex::text {

class MarkerSet {
public:
    // The markers must outlive the set (they are string literals).
    explicit MarkerSet(std::span<const std::string_view> markers, bool ignoreCase = false);

    // How many of the markers occur in text; a marker given twice counts twice.
    int countIn(std::string_view text) const;

private:
    int countInOnePass(std::string_view text) const;

    std::vector<std::string_view> markers_;
    bool ignoreCase_;
    AhoCorasick ac_;
};

} // namespace quarvex::text
