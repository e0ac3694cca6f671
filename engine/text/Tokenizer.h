// Splits source text into the tokens the language model counts: words,
// operator pairs, single punctuation marks and markers for how lines begin.
// tools/train-text-model/train.py mirrors this exactly; change both together.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarvex::text {

std::uint32_t tokenHash(std::string_view token);
std::uint32_t pairHash(std::uint32_t first, std::uint32_t second);

// Calls sink(hash) for every unigram and bigram feature of `text`.
template <typename Sink> void forEachFeature(std::string_view text, Sink&& sink);

namespace detail {
bool isWordStart(unsigned char c);
bool isWordChar(unsigned char c);
bool isOperatorPair(char a, char b);
} // namespace detail

// One left-to-right pass. Words and punctuation go through emit, which sinks the token's hash and
// a bigram with the previous emitted token, across line ends too. Line-start markers are sunk
// alone and never enter bigrams.
template <typename Sink> void forEachFeature(std::string_view text, Sink&& sink) {
    using namespace detail;
    constexpr std::size_t maxWord = 24;
    std::uint32_t prev = 0;
    bool havePrev = false;
    auto emit = [&](std::uint32_t h) {
        sink(h);
        if (havePrev)
            sink(pairHash(prev, h));
        prev = h;
        havePrev = true;
    };
    // Stays true across blanks and skipped bytes, so the first word of an indented line still gets
    // its "^" marker.
    bool lineStart = true;
    std::size_t i = 0, n = text.size();
    char mark[2] = {'^', 0};
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            // Only a tab in the first column gives "^\t"; later tabs of the same indentation give
            // nothing.
            if (lineStart && c == '\t' && (i == 0 || text[i - 1] == '\n'))
                sink(tokenHash("^\t"));
            ++i;
            continue;
        }
        // Non-ASCII and control bytes are dropped without clearing lineStart or breaking the
        // bigram chain.
        if (c >= 0x80 || c < 0x20) {
            ++i;
            continue;
        }
        if (isWordStart(c)) {
            std::size_t j = i + 1;
            while (j < n && isWordChar(static_cast<unsigned char>(text[j])))
                ++j;
            // Only the first 24 bytes are hashed, but i moves past the whole word.
            std::string_view w = text.substr(i, std::min(j - i, maxWord));
            if (lineStart) {
                // "^" + word, hashed without building a string
                std::uint32_t h = tokenHash("^");
                for (char ch : w)
                    h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
                sink(h);
            }
            emit(tokenHash(w));
            lineStart = false;
            i = j;
            continue;
        }
        // Numbers with their letters and dots, such as "0x1F" or "3.14", yield no feature and
        // leave the bigram chain intact.
        if (c >= '0' && c <= '9') {
            std::size_t j = i + 1;
            while (j < n && (isWordChar(static_cast<unsigned char>(text[j])) || text[j] == '.'))
                ++j;
            lineStart = false;
            i = j;
            continue;
        }
        // "#include" at line start gives "^#" (as "#i" is no pair), then "#", "include" and the
        // bigram of the two.
        std::size_t len = (i + 1 < n && isOperatorPair(text[i], text[i + 1])) ? 2 : 1;
        std::string_view p = text.substr(i, len);
        if (lineStart) {
            mark[1] = text[i];
            sink(tokenHash(std::string_view(mark, 2)));
        }
        emit(tokenHash(p));
        lineStart = false;
        i += len;
    }
}

} // namespace quarvex::text
