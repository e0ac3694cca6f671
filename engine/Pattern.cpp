/*
 * Matches byte patterns against data, writes them back as source text and parses that source form.
 * A Pattern keeps two parallel vectors of equal length, bytes and flags. parsePattern fills both
 * through one push lambda so they stay paired. matchesAt tests one position, and find slides it
 * over the data from the start. toSource prints text in the form parsePattern reads. Case folding
 * touches only the ASCII letters A to Z.
 */
#include "engine/Pattern.h"

#include <algorithm>
#include <cctype>

namespace quarvex {

// Only 'A' to 'Z' are lowered, by adding 32. Every other byte, including those at or above 0x80,
// comes back unchanged, so both sides of a NoCase comparison fold the same way.
std::uint8_t foldCase(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + 32) : c;
}

std::size_t Pattern::fixedCount() const {
    return static_cast<std::size_t>(
        std::count_if(flags.begin(), flags.end(), [](std::uint8_t f) { return f != Any; }));
}

bool Pattern::matchesAt(std::span<const std::uint8_t> data, std::size_t pos) const {
    // The length test is written as a subtraction, so pos + bytes.size() cannot overflow. A pos
    // past the end, or too few bytes left, is no match. An empty pattern matches at any pos up to
    // data.size().
    if (pos > data.size() || data.size() - pos < bytes.size())
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t c = data[pos + i];
        switch (flags[i]) {
        case Any:
            break;
        case NoCase:
            if (foldCase(c) != foldCase(bytes[i]))
                return false;
            break;
        // Exact, and any flag value other than Any or NoCase, compares the byte as it is.
        default:
            if (c != bytes[i])
                return false;
        }
    }
    return true;
}

std::size_t Pattern::find(std::span<const std::uint8_t> data) const {
    // An empty pattern is found at offset 0, even in empty data.
    if (bytes.empty())
        return 0;
    if (data.size() < bytes.size())
        return std::string::npos;
    // This is a plain left-to-right scan that costs data size times pattern size, and the first
    // (lowest) matching offset wins.
    for (std::size_t p = 0; p + bytes.size() <= data.size(); ++p)
        if (matchesAt(data, p))
            return p;
    return std::string::npos;
}

std::string Pattern::toSource() const {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    // Quote and backslash are kept out because the parser reads them as the end of the text and as
    // the start of an escape. Bytes below 0x20 or from 0x7F up are printed as hex instead.
    auto printable = [](std::uint8_t c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
    while (i < bytes.size()) {
        if (!out.empty())
            out += ' ';
        if (flags[i] == Any) {
            out += "??";
            ++i;
            continue;
        }
        // A run of at least three printable bytes of one kind reads better as text.
        std::size_t j = i;
        // The run stops at the first byte whose flag differs or that is not printable, so a NoCase
        // run never takes in Exact bytes.
        while (j < bytes.size() && flags[j] == flags[i] && printable(bytes[j]))
            ++j;
        // NoCase bytes are always written as text, even a single one, because hex has no
        // case-blind form. Exact bytes need a run of three. For example, 41 42 prints as "41 42",
        // but 41 42 43 prints as "ABC" in quotes.
        if (j - i >= 3 || flags[i] == NoCase) {
            if (j == i) { // a non-printable case-folded byte: cannot happen from the parser
                out += hex[bytes[i] >> 4];
                out += hex[bytes[i] & 15];
                ++i;
                continue;
            }
            if (flags[i] == NoCase)
                out += 'i';
            out += '"';
            out.append(reinterpret_cast<const char*>(bytes.data() + i), j - i);
            out += '"';
            i = j;
            continue;
        }
        // Otherwise a single byte is written as two upper-case hex digits.
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
        ++i;
    }
    return out;
}

namespace {

// Returns the digit's value from 0 to 15, or -1 for anything that is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// out is reset first, so after a failure it holds only the bytes pushed before the error. Tokens
// are separated by spaces or tabs.
bool parsePattern(std::string_view text, Pattern& out, std::string& error) {
    out = {};
    std::size_t i = 0;
    auto push = [&](std::uint8_t b, std::uint8_t f) {
        out.bytes.push_back(b);
        out.flags.push_back(f);
    };
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        char c = text[i];
        if (c == '"' || ((c == 'i' || c == 'I') && i + 1 < text.size() && text[i + 1] == '"')) {
            bool noCase = c != '"';
            i += noCase ? 2 : 1;
            bool closed = false;
            while (i < text.size()) {
                char ch = text[i++];
                if (ch == '"') {
                    closed = true;
                    break;
                }
                std::uint8_t b = static_cast<std::uint8_t>(ch);
                if (ch == '\\') {
                    if (i >= text.size()) {
                        error = "unfinished escape in text";
                        return false;
                    }
                    char e = text[i++];
                    switch (e) {
                    case '\\':
                        b = '\\';
                        break;
                    case '"':
                        b = '"';
                        break;
                    case 'n':
                        b = '\n';
                        break;
                    case 'r':
                        b = '\r';
                        break;
                    case 't':
                        b = '\t';
                        break;
                    case '0':
                        b = 0;
                        break;
                    case 'x': {
                        // Both digits must lie before the end of the line. With fewer than two
                        // characters left, or a non-hex character such as the closing quote in
                        // "\x4", the escape is rejected.
                        int h = i + 1 < text.size() ? hexValue(text[i]) : -1;
                        int l = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
                        if (h < 0 || l < 0) {
                            error = "bad \\x escape in text (needs two hex digits)";
                            return false;
                        }
                        b = static_cast<std::uint8_t>(h * 16 + l);
                        i += 2;
                        break;
                    }
                    default:
                        error = std::string("unknown escape \\") + e + " in text";
                        return false;
                    }
                }
                // Inside i"..." only the bytes std::isalpha accepts become NoCase. Digits and
                // punctuation stay Exact, so they still count as fixed and match exactly.
                push(b, noCase && std::isalpha(b) ? Pattern::NoCase : Pattern::Exact);
            }
            if (!closed) {
                error = "text without closing quote";
                return false;
            }
            // A closing quote must be followed by a blank or the end of the line. So "ab"CD is an
            // error rather than two tokens.
            if (i < text.size() && text[i] != ' ' && text[i] != '\t') {
                error = "missing blank after closing quote";
                return false;
            }
            continue;
        }
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        std::string_view tok = text.substr(start, i - start);
        if (tok == "??") {
            push(0, Pattern::Any);
            continue;
        }
        // Each hex token must be exactly two digits, so 4D5A written without a space is rejected.
        if (tok.size() != 2 || hexValue(tok[0]) < 0 || hexValue(tok[1]) < 0) {
            error = "bad hex byte '" + std::string(tok) + "' (two hex digits, ?? or a quoted text)";
            return false;
        }
        push(static_cast<std::uint8_t>(hexValue(tok[0]) * 16 + hexValue(tok[1])), Pattern::Exact);
    }
    // A line that holds only blanks ends up here.
    if (out.bytes.empty()) {
        error = "empty pattern";
        return false;
    }
    return true;
}

} // namespace quarvex
