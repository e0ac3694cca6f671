#include "engine/text/Tokenizer.h"

#include <array>

namespace quarvex::text {

std::uint32_t tokenHash(std::string_view token)
{
    std::uint32_t h = 2166136261u;
    for (char ch : token)
        h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h;
}

std::uint32_t pairHash(std::uint32_t first, std::uint32_t second)
{
    return (first * 0x9E3779B1u) ^ (second + 0x7F4A7C15u);
}

namespace detail {

bool isWordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isWordChar(unsigned char c)
{
    return isWordStart(c) || (c >= '0' && c <= '9');
}

bool isOperatorPair(char a, char b)
{
    static constexpr std::array<const char*, 44> pairs = {
        "::", "->", "=>", ":=", "<-", "<<", ">>", "==", "!=", "&&", "||", "++", "--", "+=", "-=",
        "//", "/*", "*/", "#[", "#!", "${", "$(", "@{", "%{", ";;", "#'", "<?", "?>", "</", "/>",
        "<%", "%>", "|>", "..", "**", "$_", "@_", "%%", "!!", "#{", "<=", ">=", "~=", "(*"};
    for (const char* p : pairs)
        if (p[0] == a && p[1] == b)
            return true;
    return false;
}

} // namespace detail
} // namespace quarvex::text
