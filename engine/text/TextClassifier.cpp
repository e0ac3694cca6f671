// First, encoding-only classifier: byte-order marks, ASCII and valid UTF-8.
#include "engine/text/TextClassifier.h"

namespace quarvex::text {
namespace {

bool startsWith(std::span<const unsigned char> b, std::initializer_list<unsigned char> p)
{
    if (b.size() < p.size())
        return false;
    std::size_t i = 0;
    for (unsigned char c : p)
        if (b[i++] != c)
            return false;
    return true;
}

// Length of the valid UTF-8 sequence at b[i], 0 when invalid. A sequence cut
// by the end of the block counts as valid (the block may end mid-character).
std::size_t utf8Len(std::span<const unsigned char> b, std::size_t i)
{
    unsigned char c = b[i];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || (n == 2 && c < 0xC2) || (n == 4 && c > 0xF4))
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= b.size())
            return b.size() - i;
        if ((b[i + k] & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

bool isControl(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B;
}

} // namespace

std::vector<TextClass> classify(std::span<const unsigned char> head, std::uint64_t,
                                std::span<const unsigned char>)
{
    if (head.empty())
        return {};
    if (startsWith(head, {0xFF, 0xFE}))
        return {{"utf16le-bom", 90}};
    if (startsWith(head, {0xFE, 0xFF}))
        return {{"utf16be-bom", 90}};
    bool bom = startsWith(head, {0xEF, 0xBB, 0xBF});
    bool ascii = true;
    std::size_t controls = 0;
    for (std::size_t i = bom ? 3 : 0; i < head.size();) {
        std::size_t n = utf8Len(head, i);
        if (n == 0)
            return {};
        if (n > 1)
            ascii = false;
        else if (head[i] == 0)
            return {};
        else if (isControl(head[i]))
            ++controls;
        i += n;
    }
    if (controls * 100 > head.size())
        return {};
    if (bom)
        return {{"utf8-bom", 95}, {"utf8", 90}};
    if (ascii)
        return {{"ascii", 90}, {"utf8", 85}};
    return {{"utf8", 90}};
}

} // namespace quarvex::text
