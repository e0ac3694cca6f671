#include "tools/IdOutput.h"

#include <cstdio>

namespace quarvex::tools {
namespace {

std::uint64_t sumOf(const std::vector<Candidate>& cs) {
    std::uint64_t sum = 0;
    for (const auto& c : cs)
        sum += c.points;
    return sum;
}

} // namespace

unsigned shareTenths(std::uint64_t points, std::uint64_t sum) {
    if (sum == 0)
        return 0;
    unsigned __int128 num = static_cast<unsigned __int128>(points) * 2000 + sum;
    return static_cast<unsigned>(num / (static_cast<unsigned __int128>(sum) * 2));
}

std::string formatShare(unsigned tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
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
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // Multi-byte UTF-8 is copied when valid; stray bytes become U+FFFD.
        std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = n != 0 && i + n <= s.size() && !(n == 2 && c < 0xC2) && !(n == 4 && c > 0xF4);
        for (std::size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (valid && n == 3) {
            unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            valid = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (valid && n == 4) {
            unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            valid = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (valid) {
            out.append(s, i, n);
            i += n;
        } else {
            out += "\\ufffd";
            ++i;
        }
    }
    return out + "\"";
}

std::string formatText(const std::string& path, const std::vector<Candidate>& cs) {
    std::string out = path + "\n";
    if (cs.empty())
        return out + "  no matching type\n";
    std::uint64_t sum = sumOf(cs);
    for (const auto& c : cs) {
        char share[16];
        std::snprintf(share, sizeof share, "%6s",
                      (formatShare(shareTenths(c.points, sum)) + "%").c_str());
        out += "  " + std::string(share) + " (." + c.ext + ") " + c.type + " [" +
               std::to_string(c.points) + "]\n";
    }
    return out;
}

std::string formatJson(const std::string& path, const std::vector<Candidate>& cs) {
    std::uint64_t sum = sumOf(cs);
    std::string out = "{\"path\": " + jsonString(path) + ", \"candidates\": [";
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const auto& c = cs[i];
        if (i)
            out += ", ";
        out += "{\"share\": " + formatShare(shareTenths(c.points, sum)) +
               ", \"ext\": " + jsonString(c.ext) + ", \"type\": " + jsonString(c.type) +
               ", \"points\": " + std::to_string(c.points) + "}";
    }
    return out + "]}\n";
}

} // namespace quarvex::tools
