// Small string helpers and a line index over the first part of a text, shared
// by the format rules.
#pragma once

#include <string_view>
#include <vector>

namespace quarvex::text {

inline bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
// Where p first occurs in s at or after `from`, or npos. Unlike
// string_view::find, which compares wherever p's first character occurs,
// this takes time linear in s whatever its content.
std::size_t findIn(std::string_view s, std::string_view p, std::size_t from = 0);
inline bool contains(std::string_view s, std::string_view p) {
    return findIn(s, p) != s.npos;
}
bool startsWithNoCase(std::string_view s, std::string_view p);
bool containsNoCase(std::string_view s, std::string_view p);
std::string_view trim(std::string_view s);
std::string_view trimLeft(std::string_view s);
bool isBlank(char c);
bool isAlpha(char c);
bool isDigit(char c);
bool isHexDigit(char c);
bool isIdentChar(char c);
// The identifier at the start of s ([A-Za-z_][A-Za-z0-9_]*), empty if none.
std::string_view leadingIdent(std::string_view s);
// The line beginning at `pos`, without its end-of-line characters.
std::string_view lineAt(std::string_view text, std::size_t pos);
// Whether some line of `text` starts with `p` (after no indentation).
bool hasLineStarting(std::string_view text, std::string_view p);

// The first lines of a text (at most `maxLines`), without line ends.
class TextLines {
public:
    TextLines(std::string_view text, std::size_t maxLines);
    const std::vector<std::string_view>& all() const { return lines_; }
    // Lines that are neither blank nor comments starting with one of `marks`.
    std::vector<std::string_view> meaningful(std::string_view marks) const;
    // True when the text has more lines than were indexed.
    bool truncated() const { return truncated_; }

private:
    std::vector<std::string_view> lines_;
    bool truncated_ = false;
};

} // namespace quarvex::text
