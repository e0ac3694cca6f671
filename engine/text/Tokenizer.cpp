/*
 * Hash functions and character tests for the tokenizer. tokenHash is 32-bit FNV-1a, so continuing
 * its loop over more bytes gives the hash of the joined string.
 */
#include "engine/text/Tokenizer.h"

#include <array>

namespace quarvex::text {

std::uint32_t tokenHash(std::string_view token) {
    std::uint32_t h = 2166136261u;
    for (char ch : token)
        h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h;
}

std::uint32_t pairHash(std::uint32_t first, std::uint32_t second) {
    // Only first is multiplied, so the pair (a, b) hashes differently from (b, a).
    return (first * 0x9E3779B1u) ^ (second + 0x7F4A7C15u);
}

namespace detail {

bool isWordStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isWordChar(unsigned char c) {
    return isWordStart(c) || (c >= '0' && c <= '9');
}

bool isOperatorPair(char a, char b) {
    static constexpr std::array<const char*, 44> pairs = {
        "::", "->", "=>", ":=", "<-", "<<", ">>", "==", "!=", "&&", "||", "++", "--", "+=", "-=",
        "//", "/*", "*/", "#[", "#!", "${", "$(", "@{", "%{", ";;", "#'", "<?", "?>", "</", "/>",
        "<%", "%>", "|>", "..", "**", "$_", "@_", "%%", "!!", "#{", "<=", ">=", "~=", "(*"};
    // one bit per second character, looked up by the first
    static const std::array<std::array<std::uint64_t, 2>, 128> table = [] {
        std::array<std::array<std::uint64_t, 2>, 128> t{};
        for (const char* p : pairs)
            t[static_cast<unsigned char>(p[0])][p[1] >> 6] |= std::uint64_t{1} << (p[1] & 63);
        return t;
    }();
    auto ua = static_cast<unsigned char>(a), ub = static_cast<unsigned char>(b);
    // Non-ASCII bytes are rejected before indexing the 128-row table.
    if (ua >= 128 || ub >= 128)
        return false;
    return (table[ua][ub >> 6] >> (ub & 63)) & 1;
}

} // namespace detail
} // namespace quarvex::text
