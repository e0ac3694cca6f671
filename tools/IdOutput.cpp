/*
 * Turns a file's candidates into output lines. Text and MIME lines pass names and package texts
 * through escapeName, and JSON passes them through jsonString. Both use utf8Length to decide which
 * bytes at or above 0x80 pass through unchanged. Shares are always taken against the sum of every
 * candidate's points, even when fewer candidates are shown.
 */
#include "tools/IdOutput.h"

#include "engine/ShareRule.h"

#include <algorithm>
#include <cstdio>

namespace quarvex::tools {
namespace {

std::uint64_t sumOf(const std::vector<Candidate>& cs) {
    std::uint64_t sum = 0;
    for (const auto& c : cs)
        sum += c.points;
    return sum;
}

// Length of the valid UTF-8 sequence starting at s[i] (a byte of 0x80 or
// more), or 0 when the bytes there are not valid UTF-8 (stray continuation
// bytes, overlong forms, surrogates, beyond U+10FFFF, cut short).
std::size_t utf8Length(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Classifies the lead byte: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4, and
    // continuation bytes or 0xF8 and above give 0. 0xC0/0xC1 (overlong) and leads above 0xF4 are
    // rejected.
    std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2) || (n == 4 && c > 0xF4))
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    // Reading s[i+1] is in range because n >= 2 and i + n <= size. E0 needs a second byte of at
    // least A0 (else overlong), ED needs one below A0 (else a surrogate), F0 needs at least 90
    // (else overlong) and F4 needs below 90 (else beyond U+10FFFF).
    unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    if (n == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)))
        return 0;
    if (n == 4 && ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)))
        return 0;
    return n;
}

std::string hexEscape(const char* format, unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits on slashes and skips empty parts: "tar.gz/tgz" gives "tar.gz" and "tgz", "a//b" gives "a"
// and "b", and "" gives nothing.
std::vector<std::string> splitExtensions(const std::string& ext) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= ext.size()) {
        std::size_t slash = std::min(ext.find('/', pos), ext.size());
        if (slash > pos)
            out.push_back(ext.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return out;
}

// Right-aligns to six characters including the percent sign: "6.3" becomes "  6.3%".
std::string padShare(const std::string& decimal) {
    char share[16];
    std::snprintf(share, sizeof share, "%6s", (decimal + "%").c_str());
    return share;
}

} // namespace

std::string shareDecimal(std::uint64_t points, std::uint64_t sum, std::size_t count) {
    return shareOneDecimal(candidateShare(static_cast<std::int64_t>(points),
                                          static_cast<std::int64_t>(sum), static_cast<int>(count)));
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            if (std::size_t n = utf8Length(s, i)) {
                out.append(s, i, n);
                i += n;
            } else {
                out += hexEscape("\\udc%02x", c);
                ++i;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20)
                out += hexEscape("\\u%04x", c);
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

std::string escapeName(const std::string& name) {
    // A backslash alone does not trigger escaping, so such a name comes back unchanged; once
    // escaping applies, backslashes are doubled so the escapes stay unambiguous.
    auto needsEscape = [&] {
        for (std::size_t i = 0; i < name.size();) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c == 0x7F)
                return true;
            if (c < 0x80) {
                ++i;
                continue;
            }
            std::size_t n = utf8Length(name, i);
            // C1 controls (U+0080..U+009F) act on terminals as well.
            if (n == 0 || (c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0))
                return true;
            i += n;
        }
        return false;
    };
    if (!needsEscape())
        return name;
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            std::size_t n = utf8Length(name, i);
            if (n != 0 && !(c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0)) {
                out.append(name, i, n);
                i += n;
                continue;
            }
            // An invalid lead byte is escaped alone and the scan resumes at the next byte. A C1
            // sequence has both of its bytes escaped, so U+0085 becomes \xC2\x85.
            std::size_t bytes = n ? n : 1;
            for (std::size_t k = 0; k < bytes; ++k)
                out += hexEscape("\\x%02X", static_cast<unsigned char>(name[i + k]));
            i += bytes;
            continue;
        }
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            out += hexEscape("\\x%02X", c);
        else
            out += static_cast<char>(c);
        ++i;
    }
    return out;
}

std::string mimeTypeOf(const Candidate& c) {
    // With no ';', find gives npos and the whole string is kept; trailing spaces and tabs before
    // the ';' are trimmed.
    std::string m = c.mime.substr(0, c.mime.find(';'));
    while (!m.empty() && (m.back() == ' ' || m.back() == '\t'))
        m.pop_back();
    return m;
}

std::optional<ExtMismatch> checkExtension(const std::string& path,
                                          const std::vector<Candidate>& candidates) {
    if (candidates.empty())
        return std::nullopt;
    // With no slash, npos + 1 wraps to 0, so the whole path is the base name.
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::size_t dot = base.find_last_of('.');
    // ".profile" has no extension, nor has "name." any.
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
        return std::nullopt;
    ExtMismatch m;
    // Only the best candidate's extensions are compared.
    m.expected = splitExtensions(candidates.front().ext);
    if (m.expected.empty())
        return std::nullopt;
    std::string name = lower(base);
    for (const auto& e : m.expected) {
        // Compound extensions (TAR.GZ) match the name's last parts.
        std::string want = lower(e);
        // "x.tar.gz" matches "tar.gz": the name is longer than seven characters, ends with it, and
        // has a dot just before. Comparison ignores ASCII case.
        if (name.size() > want.size() + 1 && name.ends_with(want) &&
            name[name.size() - want.size() - 1] == '.')
            return std::nullopt;
    }
    // Only the last part, in its original case: a mismatching "a.TAR.GZ" reports "GZ".
    m.found = base.substr(dot + 1);
    return m;
}

std::string formatText(const std::string& path, const std::vector<Candidate>& cs,
                       std::size_t maxCandidates, bool brief) {
    // Brief output omits the path line.
    std::string out = brief ? "" : escapeName(path) + "\n";
    if (cs.empty())
        return out + "  no matching type\n";
    std::uint64_t sum = sumOf(cs);
    // The candidate count is capped, but shares still use every candidate's count and sum.
    std::size_t shown = std::min(cs.size(), maxCandidates);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& c = cs[i];
        // Texts from the package are escaped like names: it may come from anywhere.
        out += "  " + padShare(shareDecimal(c.points, sum, cs.size())) + " (." + escapeName(c.ext) +
               ") " + escapeName(c.type) + " [" + std::to_string(c.points) + "]\n";
    }
    return out;
}

std::string formatJson(const std::string& path, const std::vector<Candidate>& cs,
                       const JsonOptions& options) {
    std::uint64_t sum = sumOf(cs);
    std::string out = "{\"path\": " + jsonString(path);
    // ext_check is placed between path and candidates, and only when there is a mismatch.
    if (options.extCheck) {
        if (auto m = checkExtension(path, cs)) {
            out += ", \"ext_check\": {\"found\": " + jsonString(m->found) + ", \"expected\": [";
            for (std::size_t i = 0; i < m->expected.size(); ++i)
                out += (i ? ", " : "") + jsonString(m->expected[i]);
            out += "]}";
        }
    }
    out += ", \"candidates\": [";
    std::size_t shown = std::min(cs.size(), options.maxCandidates);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& c = cs[i];
        if (i)
            out += ", ";
        out += "{\"share\": " + shareDecimal(c.points, sum, cs.size()) +
               ", \"ext\": " + jsonString(c.ext) + ", \"type\": " + jsonString(c.type) +
               ", \"mime\": " + jsonString(c.mime) + ", \"points\": " + std::to_string(c.points) +
               "}";
    }
    return out + "]}\n";
}

std::string formatMimeType(const std::string& path, const std::vector<Candidate>& cs,
                           bool emptyFile, bool brief) {
    // With no candidates, an empty file gives inode/x-empty and anything else gives
    // application/octet-stream.
    std::string type = !cs.empty() ? escapeName(mimeTypeOf(cs.front()))
                       : emptyFile ? "inode/x-empty"
                                   : "application/octet-stream";
    return (brief ? "" : escapeName(path) + ": ") + type + "\n";
}

std::string formatExtMismatch(const std::string& path, const ExtMismatch& m, const Candidate& best,
                              bool brief) {
    std::string expected;
    // Joined as ".png/.apng", most usual first.
    for (std::size_t i = 0; i < m.expected.size(); ++i)
        expected += (i ? "/." : ".") + m.expected[i];
    return (brief ? "" : escapeName(path) + ": ") + "extension ." + escapeName(m.found) +
           ", expected " + escapeName(expected) + " (" + escapeName(best.type) + ")\n";
}

} // namespace quarvex::tools
