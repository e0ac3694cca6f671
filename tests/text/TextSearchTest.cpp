// The one-pass searches the text rules count markers with must find what a
// plain search of each marker finds, on texts made to be awkward for them.
#include "engine/text/MarkerSet.h"
#include "engine/text/TextLines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace quarvex::text;

TEST(TextSearch, MarkerSetAndFindInAgreeWithPlainSearches) {
    static constexpr std::string_view markers[] = {"(define ", "(def",  "((",   "(",  "Ab",
                                                   "aB(",      "ab(ab", "\n(d", "e ", "e"};
    const MarkerSet exact(markers), folded(markers, /*ignoreCase=*/true);
    std::mt19937 rng(11);
    const std::string alphabet = "(defin AB\nab";
    for (int round = 0; round < 300; ++round) {
        // Short texts and texts long enough for the search's parallel lanes.
        std::string text(round % 3 == 0 ? 6000 + rng() % 3000 : rng() % 40, ' ');
        for (auto& c : text)
            c = alphabet[rng() % alphabet.size()];
        int wantExact = 0, wantFolded = 0;
        for (std::string_view m : markers) {
            wantExact += text.find(m) != std::string::npos;
            wantFolded += containsNoCase(text, m);
            for (std::size_t from : {std::size_t{0}, text.size() / 2, text.size()})
                EXPECT_EQ(findIn(text, m, from), text.find(m, from)) << round << " " << m;
        }
        EXPECT_EQ(exact.countIn(text), wantExact) << "round " << round;
        EXPECT_EQ(folded.countIn(text), wantFolded) << "round " << round;
    }
    EXPECT_EQ(findIn("abc", "", 1), 1u);
    EXPECT_EQ(findIn("abc", "c", 4), std::string_view::npos);
}
