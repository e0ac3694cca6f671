/*
 * Turns definition source text into Definition records and collects every fault as a file and line
 * error instead of stopping. parse walks the text line by line, and splitLine splits each `key =
 * value`. A lone `type` key opens a new definition and closes the previous one. ext, mime and
 * weight fill the open definition. Every other line passes through clauseKey, clauseValue and the
 * limits into its clause list. open_, hasExt_ and hasMime_ describe the definition being read.
 * closeDefinition checks that definition at the next type line or at the end of the text. finish
 * compares type names across everything parsed so far.
 */
#include "engine/SourceParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace quarvex {
namespace {

// Carriage returns are trimmed too, so files with CRLF line endings parse the same.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Accepts decimal, or hex after 0x. The whole string must be consumed and must fit in 32 bits. For
// example, "0x1F" gives 31, while "0x", "-1" and "12a" fail.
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

// Splits on spaces and tabs; runs of blanks produce no empty words.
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
    // A second call does nothing. So closing at each type line and again at the end of the text
    // checks a definition only once.
    if (!open_)
        return;
    open_ = false;
    // The open definition is always defs_.back(), because startDefinition pushes it right before
    // setting open_.
    const SourceDefinition& sd = defs_.back();
    if (!hasExt_)
        error(sd.file, sd.line, "definition '" + sd.def.type + "' has no ext line");
    if (!hasMime_)
        error(sd.file, sd.line, "definition '" + sd.def.type + "' has no mime line");
    // opt and not clauses do not count here; at least one Required clause is needed.
    bool required = std::any_of(sd.def.clauses.begin(), sd.def.clauses.end(),
                                [](const Clause& c) { return c.mode == Clause::Mode::Required; });
    if (!required)
        error(sd.file, sd.line,
              "definition '" + sd.def.type +
                  "' has no required evidence (at, end, has, text or entry)");
}

void SourceParser::parse(std::string_view text, const std::string& fileName) {
    // A definition never continues into the next parse call; the previous call already closed it
    // at its end.
    open_ = false;
    int lineNo = 0;
    std::size_t pos = 0;
    // Using <= visits the segment after the last newline, even when it is empty; an empty segment
    // is skipped as blank. Line numbers start at 1.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        Line line{fileName, lineNo, {}, {}, {}};
        if (!splitLine(raw, line))
            continue;
        // Only a key that is exactly the single word "type" opens a definition. "type x = y" goes
        // down the clause path and is reported as an unknown key.
        if (line.words.size() == 1 && line.words[0] == "type") {
            startDefinition(line);
            continue;
        }
        // Each such line is reported on its own, and parsing goes on.
        if (!open_) {
            std::string message = "'";
            message += line.key;
            message += "' before the first type line";
            error(fileName, lineNo, std::move(message));
            continue;
        }
        // Header keys are tried first; everything else is evidence.
        if (!headerLine(line))
            clauseLine(line);
    }
    closeDefinition();
}

// Splits a line into its key, the key's words and the value; false for
// blank lines, comments and lines that do not hold up (reported).
bool SourceParser::splitLine(std::string_view raw, Line& line) {
    raw = trim(raw);
    if (raw.empty() || raw.front() == '#')
        return false;
    std::size_t eq = raw.find('=');
    if (eq == std::string_view::npos) {
        error(line.file, line.number, "expected 'key = value'");
        return false;
    }
    line.key = trim(raw.substr(0, eq));
    line.value = trim(raw.substr(eq + 1));
    // The length limit applies to every key's value and is checked before any further parsing.
    if (line.value.size() > kMaxTextSize) {
        error(line.file, line.number,
              "value longer than " + std::to_string(kMaxTextSize) + " bytes");
        return false;
    }
    line.words = words(line.key);
    if (line.words.empty()) {
        error(line.file, line.number, "missing key before '='");
        return false;
    }
    return true;
}

// The previous definition is closed first. If the name is empty, open_ stays false, so every line
// up to the next valid type line is reported as coming before the first type line.
void SourceParser::startDefinition(const Line& line) {
    closeDefinition();
    if (line.value.empty()) {
        error(line.file, line.number, "empty type name");
        return;
    }
    SourceDefinition sd;
    sd.def.type = std::string(line.value);
    sd.file = line.file;
    sd.line = line.number;
    defs_.push_back(std::move(sd));
    open_ = true;
    hasExt_ = hasMime_ = false;
}

// The lines that describe the type (ext, mime, weight); false for any other.
bool SourceParser::headerLine(const Line& line) {
    if (line.words.size() != 1)
        return false;
    Definition& def = defs_.back().def;
    const std::string_view key = line.words[0];
    const std::string_view value = line.value;
    if (key == "ext") {
        // A second ext line is reported but still overwrites def.ext; mime behaves the same.
        if (hasExt_)
            error(line.file, line.number, "second ext line");
        for (char c : value)
            if (std::islower(static_cast<unsigned char>(c)) || c == ' ' || c == '\t' || c == '"') {
                error(line.file, line.number,
                      "ext must be upper case without blanks, alternatives with '/'");
                break;
            }
        def.ext = std::string(value);
        hasExt_ = true;
        return true;
    }
    if (key == "mime") {
        if (hasMime_)
            error(line.file, line.number, "second mime line");
        // Only the part before ';' must look like type/subtype. Parameters may follow, and the
        // whole value is stored.
        std::string_view essence = trim(value.substr(0, value.find(';')));
        if (essence.find('/') == std::string_view::npos ||
            essence.find(' ') != std::string_view::npos)
            error(line.file, line.number, "mime must look like 'type/subtype'");
        def.mime = std::string(value);
        hasMime_ = true;
        return true;
    }
    if (key == "weight") {
        std::uint32_t n = 0;
        // A bad weight is reported and leaves def.weight as it was.
        if (!parseNumber(value, n) || n < 1 || n > kMaxWeight)
            error(line.file, line.number,
                  "weight must be a whole number from 1 to " + std::to_string(kMaxWeight));
        else
            def.weight = n;
        return true;
    }
    return false;
}

// An evidence line: its key, its value, the limits, then into the definition.
void SourceParser::clauseLine(const Line& line) {
    Clause c;
    // The value is parsed only when the key was understood, so one line gives at most one error
    // from these two steps.
    if (!clauseKey(line, c) || !clauseValue(line, c))
        return;
    if (std::string problem = checkClause(c); !problem.empty()) {
        error(line.file, line.number, problem);
        return;
    }
    Definition& def = defs_.back().def;
    // Once the limit is reached, each further clause is reported and dropped.
    if (def.clauses.size() >= kMaxClauses) {
        error(line.file, line.number,
              "more than " + std::to_string(kMaxClauses) + " evidence lines");
        return;
    }
    def.clauses.push_back(std::move(c));
}

// The mode (opt, not), the gz prefix, the kind and its offsets.
bool SourceParser::clauseKey(const Line& line, Clause& c) {
    const auto& w = line.words;
    std::size_t k = 0;
    if (w[0] == "opt") {
        c.mode = Clause::Mode::Optional;
        ++k;
    } else if (w[0] == "not") {
        c.mode = Clause::Mode::Not;
        ++k;
    }
    bool gz = false;
    // gz is recognised only after the optional mode word, as in "opt gz has".
    if (k < w.size() && w[k] == "gz") {
        gz = true;
        ++k;
    }
    // This covers keys such as "opt" or "not gz" with nothing after them.
    if (k >= w.size()) {
        error(line.file, line.number, "missing key after '" + std::string(w[0]) + "'");
        return false;
    }
    std::string_view kw = w[k++];
    std::size_t rest = w.size() - k;
    // at takes exactly one offset word. "at 0..16" is a range, while "gz at 0..16" goes to the
    // single-offset parse and fails as a bad offset.
    if (kw == "at" && rest == 1) {
        std::string_view off = w[k];
        std::size_t dots = off.find("..");
        bool ok;
        if (dots != std::string_view::npos && !gz) {
            c.kind = Clause::Kind::AtRange;
            ok =
                parseNumber(off.substr(0, dots), c.from) && parseNumber(off.substr(dots + 2), c.to);
        } else {
            c.kind = gz ? Clause::Kind::GzAt : Clause::Kind::At;
            ok = parseNumber(off, c.from);
        }
        if (!ok)
            error(line.file, line.number, "bad offset '" + std::string(off) + "'");
        return ok;
    }
    if (kw == "end" && rest == 1 && !gz) {
        std::string_view off = w[k];
        // The offset is written as -N and stored as a positive N in from, so "end -4" stores 4.
        if (off.empty() || off[0] != '-' || !parseNumber(off.substr(1), c.from)) {
            error(line.file, line.number, "bad end offset '" + std::string(off) + "' (write -N)");
            return false;
        }
        c.kind = Clause::Kind::End;
        return true;
    }
    if (kw == "has" && rest == 0) {
        c.kind = gz ? Clause::Kind::GzHas : Clause::Kind::Has;
        return true;
    }
    if (kw == "entry" && rest == 0 && !gz) {
        c.kind = Clause::Kind::Entry;
        return true;
    }
    if (kw == "text" && rest == 0 && !gz) {
        c.kind = Clause::Kind::Text;
        return true;
    }
    // Every other combination ends here: an unknown kind, the wrong number of offset words, or gz
    // before a kind that does not allow it.
    error(line.file, line.number, "unknown key '" + std::string(line.key) + "'");
    return false;
}

// A text class name for `text`, a byte pattern for every other kind.
bool SourceParser::clauseValue(const Line& line, Clause& c) {
    if (c.kind != Clause::Kind::Text) {
        std::string perr;
        if (!parsePattern(line.value, c.pattern, perr)) {
            error(line.file, line.number, perr);
            return false;
        }
        return true;
    }
    c.text = std::string(line.value);
    bool good = !c.text.empty();
    // A class name may use only lower-case letters, digits, '-', '_' and '+'; an empty name is
    // rejected too.
    for (char ch : c.text)
        if (!(std::islower(static_cast<unsigned char>(ch)) ||
              std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '+'))
            good = false;
    if (!good)
        error(line.file, line.number, "text class must be a lower-case word");
    return good;
}

bool SourceParser::parseFile(const std::filesystem::path& path) {
    // Binary mode keeps \r bytes, which trim removes later.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error(path.string(), 0, "cannot read file");
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only errors added by this file decide the result; earlier errors do not count.
    std::size_t before = errors_.size();
    parse(ss.str(), path.string());
    return errors_.size() == before;
}

bool SourceParser::parseFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // Only regular files with the exact, case-sensitive extension .qdef are taken. If the listing
    // fails, ec is set and the check below reports it.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".qdef" && e.is_regular_file())
            files.push_back(e.path());
    if (ec) {
        error(dir.string(), 0, "cannot list folder: " + ec.message());
        return false;
    }
    // Sorting fixes the order of definitions across files. So "first at" in duplicate reports
    // names the earliest file by name.
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        parseFile(f);
    // finish runs even when files had errors. The result reflects every error collected by this
    // parser, including errors from earlier calls.
    finish();
    return errors_.empty();
}

void SourceParser::finish() {
    // The first definition with each name is kept in the map, and each later one is reported with
    // the location of the first.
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
