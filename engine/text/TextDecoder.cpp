#include "engine/text/TextDecoder.h"

#include <algorithm>

namespace quarvex::text {
namespace {

bool isControl(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1B;
}

// Too many control characters for text: allow a few stray ones (form feeds,
// escape sequences in logs) but not the steady sprinkle of binary data.
bool tooManyControls(std::size_t controls, std::size_t total) {
    return controls > 0 && controls * 200 > total + 200;
}

// Length of the valid UTF-8 sequence at b[i], 0 when invalid. A sequence cut
// by the end of the block counts as valid (the block may end mid-character).
std::size_t utf8Len(std::span<const unsigned char> b, std::size_t i) {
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
    if (n == 3 && ((c == 0xE0 && b[i + 1] < 0xA0) || (c == 0xED && b[i + 1] >= 0xA0)))
        return 0; // overlong form or surrogate
    if (n == 4 && ((c == 0xF0 && b[i + 1] < 0x90) || (c == 0xF4 && b[i + 1] >= 0x90)))
        return 0;
    return n;
}

void appendUtf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Transcodes UTF-16 into out.storage; false when the units do not read as text.
bool decodeUtf16(std::span<const unsigned char> b, bool bigEndian, DecodedText& out) {
    std::string& s = out.storage;
    s.clear();
    s.reserve(b.size() + b.size() / 2);
    std::size_t controls = 0, units = b.size() / 2;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        std::uint32_t u = bigEndian ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]);
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 3 >= b.size())
                break; // pair cut by the end of the block
            std::uint32_t lo = bigEndian ? (b[i + 2] << 8 | b[i + 3]) : (b[i + 3] << 8 | b[i + 2]);
            if (lo < 0xDC00 || lo >= 0xE000)
                return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
        } else if (u == 0 || u == 0xFFFE || u == 0xFFFF) {
            return false;
        } else if (u < 0x80 && isControl(static_cast<unsigned char>(u))) {
            ++controls;
        }
        appendUtf8(s, u);
    }
    if (units == 0 || tooManyControls(controls, units))
        return false;
    out.text = s;
    return true;
}

// Guesses UTF-16 without a byte-order mark from where the NULs fall: text in
// Latin script has a NUL in every other byte, always on the same side.
int utf16Side(std::span<const unsigned char> b) {
    std::size_t n = std::min<std::size_t>(b.size() & ~std::size_t{1}, 4096);
    if (n < 4)
        return 0;
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        even += b[i] == 0;
        odd += b[i + 1] == 0;
    }
    std::size_t pairs = n / 2;
    if (odd * 10 >= pairs * 7 && even * 50 <= pairs)
        return 1; // little endian: high bytes are zero
    if (even * 10 >= pairs * 7 && odd * 50 <= pairs)
        return 2;
    return 0;
}

} // namespace

const char* encodingClass(Encoding e) {
    switch (e) {
    case Encoding::Ascii:
        return "ascii";
    case Encoding::Utf8:
        return "utf8";
    case Encoding::Utf8Bom:
        return "utf8-bom";
    case Encoding::Utf16LeBom:
        return "utf16le-bom";
    case Encoding::Utf16BeBom:
        return "utf16be-bom";
    case Encoding::Utf16Le:
        return "utf16le";
    case Encoding::Utf16Be:
        return "utf16be";
    case Encoding::EightBit:
        return "text8";
    }
    return "utf8";
}

bool decodeText(std::span<const unsigned char> b, DecodedText& out) {
    if (b.empty())
        return false;
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        if (b.size() >= 4 && b[2] == 0 && b[3] == 0)
            return false; // UTF-32 or binary
        out.encoding = Encoding::Utf16LeBom;
        return decodeUtf16(b.subspan(2), false, out);
    }
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        out.encoding = Encoding::Utf16BeBom;
        return decodeUtf16(b.subspan(2), true, out);
    }
    if (int side = utf16Side(b)) {
        out.encoding = side == 1 ? Encoding::Utf16Le : Encoding::Utf16Be;
        return decodeUtf16(b, side == 2, out);
    }
    bool bom = b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    std::size_t start = bom ? 3 : 0;
    bool ascii = true, valid = true;
    std::size_t controls = 0, high = 0;
    for (std::size_t i = start; i < b.size();) {
        unsigned char c = b[i];
        if (c < 0x80) {
            if (c == 0)
                return false;
            if (isControl(c))
                ++controls;
            ++i;
            continue;
        }
        ascii = false;
        ++high;
        std::size_t n = valid ? utf8Len(b, i) : 0;
        if (n == 0) {
            valid = false; // keep counting: it may still be 8-bit text
            ++i;
        } else {
            i += n;
        }
    }
    std::size_t total = b.size() - start;
    if (tooManyControls(controls, total))
        return false;
    if (!valid) {
        // A legacy single-byte encoding: mostly ASCII with scattered letters.
        if (bom || high * 10 > total * 4)
            return false;
        out.encoding = Encoding::EightBit;
    } else {
        out.encoding = bom ? Encoding::Utf8Bom : ascii ? Encoding::Ascii : Encoding::Utf8;
    }
    out.text = std::string_view(reinterpret_cast<const char*>(b.data()) + start, total);
    return true;
}

} // namespace quarvex::text
