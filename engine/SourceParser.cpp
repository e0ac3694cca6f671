#include "engine/SourceParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace quarvex {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseNumber(std::string_view s, std::uint32_t& out) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

} // namespace

void SourceParser::error(const std::string& file, int line, std::string message) {
    errors_.push_back({file, line, std::move(message)});
}

void SourceParser::closeDefinition() {
    if (!open_)
        return;
    open_ = false;
    const SourceDefinition& sd = defs_.back();
    if (!hasExt_)
        error(sd.file, sd.line, "definition '" + sd.def.type + "' has no ext line");
    if (!hasMime_)
        error(sd.file, sd.line, "definition '" + sd.def.type + "' has no mime line");
    bool required = std::any_of(sd.def.clauses.begin(), sd.def.clauses.end(),
                                [](const Clause& c) { return c.mode == Clause::Mode::Required; });
    if (!required)
        error(sd.file, sd.line,
              "definition '" + sd.def.type +
                  "' has no required evidence (at, end, has, text or entry)");
}

void SourceParser::parse(std::string_view text, const std::string& fileName) {
    open_ = false;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++lineNo;
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error(fileName, lineNo, "expected 'key = value'");
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        if (value.size() > kMaxTextSize) {
            error(fileName, lineNo, "value longer than " + std::to_string(kMaxTextSize) + " bytes");
            continue;
        }
        auto w = words(key);
        if (w.empty()) {
            error(fileName, lineNo, "missing key before '='");
            continue;
        }
        if (w.size() == 1 && w[0] == "type") {
            closeDefinition();
            if (value.empty()) {
                error(fileName, lineNo, "empty type name");
                continue;
            }
            SourceDefinition sd;
            sd.def.type = std::string(value);
            sd.file = fileName;
            sd.line = lineNo;
            defs_.push_back(std::move(sd));
            open_ = true;
            hasExt_ = hasMime_ = false;
            continue;
        }
        if (!open_) {
            error(fileName, lineNo, "'" + std::string(key) + "' before the first type line");
            continue;
        }
        Definition& def = defs_.back().def;
        if (w.size() == 1 && w[0] == "ext") {
            if (hasExt_)
                error(fileName, lineNo, "second ext line");
            for (char c : value)
                if (std::islower(static_cast<unsigned char>(c)) || c == ' ' || c == '\t' ||
                    c == '"') {
                    error(fileName, lineNo,
                          "ext must be upper case without blanks, alternatives with '/'");
                    break;
                }
            def.ext = std::string(value);
            hasExt_ = true;
            continue;
        }
        if (w.size() == 1 && w[0] == "mime") {
            if (hasMime_)
                error(fileName, lineNo, "second mime line");
            std::string_view essence = trim(value.substr(0, value.find(';')));
            if (essence.find('/') == std::string_view::npos ||
                essence.find(' ') != std::string_view::npos)
                error(fileName, lineNo, "mime must look like 'type/subtype'");
            def.mime = std::string(value);
            hasMime_ = true;
            continue;
        }
        if (w.size() == 1 && w[0] == "weight") {
            std::uint32_t n = 0;
            if (!parseNumber(value, n) || n < 1 || n > kMaxWeight)
                error(fileName, lineNo,
                      "weight must be a whole number from 1 to " + std::to_string(kMaxWeight));
            else
                def.weight = n;
            continue;
        }

        Clause c;
        std::size_t k = 0;
        if (w[0] == "opt") {
            c.mode = Clause::Mode::Optional;
            ++k;
        } else if (w[0] == "not") {
            c.mode = Clause::Mode::Not;
            ++k;
        }
        bool gz = false;
        if (k < w.size() && w[k] == "gz") {
            gz = true;
            ++k;
        }
        if (k >= w.size()) {
            error(fileName, lineNo, "missing key after '" + std::string(w[0]) + "'");
            continue;
        }
        std::string_view kw = w[k++];
        std::size_t rest = w.size() - k;
        bool ok = true;
        if (kw == "at" && rest == 1) {
            std::string_view off = w[k];
            std::size_t dots = off.find("..");
            if (dots != std::string_view::npos && !gz) {
                c.kind = Clause::Kind::AtRange;
                ok = parseNumber(off.substr(0, dots), c.from) &&
                     parseNumber(off.substr(dots + 2), c.to);
            } else {
                c.kind = gz ? Clause::Kind::GzAt : Clause::Kind::At;
                ok = parseNumber(off, c.from);
            }
            if (!ok) {
                error(fileName, lineNo, "bad offset '" + std::string(off) + "'");
                continue;
            }
        } else if (kw == "end" && rest == 1 && !gz) {
            std::string_view off = w[k];
            if (off.empty() || off[0] != '-' || !parseNumber(off.substr(1), c.from)) {
                error(fileName, lineNo, "bad end offset '" + std::string(off) + "' (write -N)");
                continue;
            }
            c.kind = Clause::Kind::End;
        } else if (kw == "has" && rest == 0) {
            c.kind = gz ? Clause::Kind::GzHas : Clause::Kind::Has;
        } else if (kw == "entry" && rest == 0 && !gz) {
            c.kind = Clause::Kind::Entry;
        } else if (kw == "text" && rest == 0 && !gz) {
            c.kind = Clause::Kind::Text;
        } else {
            error(fileName, lineNo, "unknown key '" + std::string(key) + "'");
            continue;
        }
        if (c.kind == Clause::Kind::Text) {
            c.text = std::string(value);
            bool good = !c.text.empty();
            for (char ch : c.text)
                if (!(std::islower(static_cast<unsigned char>(ch)) ||
                      std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ||
                      ch == '+'))
                    good = false;
            if (!good) {
                error(fileName, lineNo, "text class must be a lower-case word");
                continue;
            }
        } else {
            std::string perr;
            if (!parsePattern(value, c.pattern, perr)) {
                error(fileName, lineNo, perr);
                continue;
            }
        }
        if (std::string problem = checkClause(c); !problem.empty()) {
            error(fileName, lineNo, problem);
            continue;
        }
        if (def.clauses.size() >= kMaxClauses) {
            error(fileName, lineNo, "more than " + std::to_string(kMaxClauses) + " evidence lines");
            continue;
        }
        def.clauses.push_back(std::move(c));
    }
    closeDefinition();
}

bool SourceParser::parseFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error(path.string(), 0, "cannot read file");
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::size_t before = errors_.size();
    parse(ss.str(), path.string());
    return errors_.size() == before;
}

bool SourceParser::parseFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".qdef" && e.is_regular_file())
            files.push_back(e.path());
    if (ec) {
        error(dir.string(), 0, "cannot list folder: " + ec.message());
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        parseFile(f);
    finish();
    return errors_.empty();
}

void SourceParser::finish() {
    std::map<std::string, const SourceDefinition*> seen;
    for (const auto& sd : defs_) {
        auto [it, fresh] = seen.emplace(sd.def.type, &sd);
        if (!fresh)
            error(sd.file, sd.line,
                  "duplicate type name '" + sd.def.type + "' (first at " + it->second->file + ":" +
                      std::to_string(it->second->line) + ")");
    }
}

} // namespace quarvex
