/*
 * ASCII-only string helpers and a line index that the format rules run on decoded text. Matching
 * is byte by byte, and case folding touches only A–Z, so UTF-8 sequences compare exactly. Lines
 * and results are views into the caller's text, which must outlive them.
 */
#include "engine/text/TextLines.h"

#include <cstring>

namespace quarvex::text {

namespace {
// Adds 32 only to A–Z; every other byte, UTF-8 bytes included, comes back unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
} // namespace

bool startsWithNoCase(std::string_view s, std::string_view p) {
    if (s.size() < p.size())
        return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (lower(s[i]) != lower(p[i]))
            return false;
    return true;
}

bool containsNoCase(std::string_view s, std::string_view p) {
    if (p.empty())
        return true;
    char f0 = lower(p[0]);
    // Stops at the last start where p still fits; the first-character test skips most positions
    // before the full comparison.
    for (std::size_t i = 0; i + p.size() <= s.size(); ++i)
        if (lower(s[i]) == f0 && startsWithNoCase(s.substr(i), p))
            return true;
    return false;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isIdentChar(char c) {
    return isAlpha(c) || isDigit(c) || c == '_';
}

std::string_view trimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view trim(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view leadingIdent(std::string_view s) {
    if (s.empty() || !(isAlpha(s[0]) || s[0] == '_'))
        return {};
    std::size_t i = 1;
    while (i < s.size() && isIdentChar(s[i]))
        ++i;
    return s.substr(0, i);
}

// Empty for a position at or past the end; the line runs to the next '\n' or the end, and one
// trailing '\r' is dropped, so "ab\r\ncd" at 0 gives "ab".
std::string_view lineAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        return {};
    std::size_t e = text.find('\n', pos);
    std::string_view l = text.substr(pos, e == text.npos ? text.npos : e - pos);
    if (!l.empty() && l.back() == '\r')
        l.remove_suffix(1);
    return l;
}

std::size_t findIn(std::string_view s, std::string_view p, std::size_t from) {
    if (from > s.size() || s.size() - from < p.size())
        return s.npos;
    if (p.empty())
        return from;
    // Jump from one occurrence of p's first character to the next, which is
    // fastest on most texts; when too many of them fail (a text made of that
    // character), memmem finishes in time linear in the text.
    const std::size_t last = s.size() - p.size();
    // Example: s "abcabd", p "abd": memchr finds 'a' at 0, "bc" differs from "bd", the search
    // resumes at 1 and matches at 3. A one-byte p compares zero bytes and matches at its first
    // hit.
    for (int misses = 0; misses < 64; ++misses) {
        const void* c = std::memchr(s.data() + from, p[0], last - from + 1);
        if (!c)
            return s.npos;
        from = static_cast<std::size_t>(static_cast<const char*>(c) - s.data());
        if (std::memcmp(s.data() + from + 1, p.data() + 1, p.size() - 1) == 0)
            return from;
        if (++from > last)
            return s.npos;
    }
    // Reached after 64 failed candidates; from then sits just past the last miss.
    const void* at = ::memmem(s.data() + from, s.size() - from, p.data(), p.size());
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - s.data()) : s.npos;
}

bool hasLineStarting(std::string_view text, std::string_view p) {
    if (startsWith(text, p))
        return true;
    // A later occurrence counts only when the byte before it is '\n', so matches inside a line or
    // after indentation are ignored.
    for (std::size_t pos = findIn(text, p); pos != text.npos; pos = findIn(text, p, pos + 1))
        if (pos > 0 && text[pos - 1] == '\n')
            return true;
    return false;
}

TextLines::TextLines(std::string_view text, std::size_t maxLines) {
    lines_.reserve(std::min<std::size_t>(maxLines, 256));
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Set only when text remains after maxLines lines; "a\nb\n" with maxLines 2 gives two
        // lines and false, since a final '\n' adds no empty line.
        if (lines_.size() == maxLines) {
            truncated_ = true;
            break;
        }
        std::string_view l = lineAt(text, pos);
        lines_.push_back(l);
        std::size_t e = text.find('\n', pos);
        if (e == text.npos)
            break;
        pos = e + 1;
    }
}

std::vector<std::string_view> TextLines::meaningful(std::string_view marks) const {
    std::vector<std::string_view> out;
    for (std::string_view l : lines_) {
        std::string_view t = trim(l);
        // Both tests use the trimmed line, so indented comments are skipped, but the untrimmed
        // line is what is kept.
        if (t.empty() || (!marks.empty() && marks.find(t[0]) != marks.npos))
            continue;
        out.push_back(l);
    }
    return out;
}

} // namespace quarvex::text
