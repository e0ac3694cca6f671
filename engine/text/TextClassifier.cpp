// Encoding first, then structured formats by rule, then the token model for
// source code, then prose markup; the encoding classes always come along so
// plain text keeps an answer of its own.
#include "engine/text/TextClassifier.h"

#include "engine/text/FormatRules.h"
#include "engine/text/TextDecoder.h"

#include <algorithm>
#include <optional>

namespace quarvex::text {
namespace {

constexpr std::size_t maxLines = 1000;
constexpr std::size_t maxRuleBytes = 16 * 1024;

// Below these the model's answer is too unsure to beat plain text: a wrong
// language is worse than no language.
constexpr double minProbability = 0.55;
constexpr double minRunnerUp = 0.25;

bool isDocumentClass(std::string_view c) {
    return c == "text" || c == "markdown" || c == "rst";
}

// Languages close enough that the model's votes spread over them.
const char* familyOf(std::string_view c) {
    if (c == "c" || c == "c-header" || c == "cpp")
        return "c";
    if (c == "elisp" || c == "lisp" || c == "scheme")
        return "lisp";
    return "";
}

unsigned modelConfidence(double p) {
    // 0.55 -> 50, 1.0 -> 85: below every rule-based answer of the same kind
    p = std::min(p, 1.0);
    return static_cast<unsigned>(50 + (p - minProbability) / (1 - minProbability) * 35 + 0.5);
}

// Encodings rank below any definition with magic bytes: a text file that
// starts with a format's signature (RTF, PostScript, netpbm) is that format.
void addEncoding(Encoding e, Classes& out) {
    switch (e) {
    case Encoding::Ascii:
        out.push_back({"ascii", 8});
        out.push_back({"utf8", 6});
        break;
    case Encoding::Utf8:
        out.push_back({"utf8", 8});
        break;
    case Encoding::Utf8Bom:
        out.push_back({"utf8-bom", 9});
        out.push_back({"utf8", 6});
        break;
    case Encoding::Utf16LeBom:
    case Encoding::Utf16BeBom:
        out.push_back({encodingClass(e), 9});
        break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        out.push_back({encodingClass(e), 8});
        break;
    case Encoding::EightBit:
        out.push_back({"text8", 6});
        break;
    }
}

// Text formats that other definitions recognise by their leading bytes; no
// language or layout guess should compete with them.
bool signedElsewhere(std::string_view text) {
    static constexpr std::string_view leads[] = {"{\\rtf", "%PDF-", "%FDF-"};
    for (std::string_view l : leads)
        if (startsWith(text, l))
            return true;
    if (startsWith(text, "%!PS") && !startsWith(text, "%!PS-AdobeFont"))
        return true;
    // ASCII netpbm images: P1, P2 or P3 and a blank
    return text.size() > 3 && text[0] == 'P' && text[1] >= '1' && text[1] <= '3' &&
           isBlank(text[2]);
}

// Languages whose statements end lines with ; { or }: prose with hardly
// such a line is no program in them, whatever its words.
bool isBraceLanguage(std::string_view c) {
    static constexpr std::string_view braces[] = {"c",   "c-header", "cpp",        "java",
                                                  "go",  "rust",     "javascript", "typescript",
                                                  "php", "css",      "scss"};
    return std::find(std::begin(braces), std::end(braces), c) != std::end(braces);
}

// Words with next to none of the brackets and operators code is made of.
bool isProseLine(std::string_view t) {
    std::size_t words = 0, symbols = 0, blanks = 0;
    bool inWord = false;
    for (char c : t) {
        blanks += c == ' ';
        bool letter = isAlpha(c);
        words += letter && !inWord;
        inWord = letter;
        symbols += c == '(' || c == ')' || c == '{' || c == '}' || c == '[' || c == ']' ||
                   c == '=' || c == ';' || c == '<' || c == '>' || c == '$' || c == '&' || c == '|';
    }
    // words are spaced out; minified code hardly has a blank
    return words >= 3 && symbols * 20 < t.size() && blanks * 12 >= t.size();
}

// Top-level Python statements outside Markdown code fences: a module that is
// mostly its docstring still imports, defines or assigns at the margin.
std::size_t pythonStatements(const TextLines& lines) {
    std::size_t n = 0;
    for (std::string_view l : lines.all()) {
        if (startsWith(l, "```") || startsWith(l, "~~~"))
            return 0;
        bool colonEnd = !trim(l).empty() && trim(l).back() == ':';
        // not the imports of JavaScript ('from "x"'), Java (';') or Go ('"x"')
        bool plainImport = !contains(l, "\"") && !contains(l, "'") && !contains(l, "{") &&
                           (trim(l).empty() || trim(l).back() != ';');
        n += (startsWith(l, "import ") && plainImport) ||
             (startsWith(l, "from ") && contains(l, " import ") && plainImport) ||
             (startsWith(l, "def ") && colonEnd) || (startsWith(l, "class ") && colonEnd) ||
             startsWith(l, "if __name__ ") || startsWith(l, "__all__ = ");
    }
    return n;
}

bool opensWithDocstring(std::string_view text) {
    std::size_t p = 0;
    // comment lines (a coding line, a licence) may come first
    while (p < text.size() && text[p] == '#') {
        std::size_t e = text.find('\n', p);
        p = e == text.npos ? text.size() : e + 1;
    }
    std::string_view rest = trimLeft(text.substr(p));
    return startsWith(rest, "\"\"\"") || startsWith(rest, "'\''\''") || startsWith(rest, "r\"\"\"");
}

// Python by its statements at the margin, whatever its comments and docstrings
// make of it.
bool pythonByStatements(std::string_view text, const TextLines& lines) {
    std::size_t py = pythonStatements(lines);
    return py >= 2 || (py >= 1 && opensWithDocstring(text));
}

// Languages (and prose classes) in which a line may start with a '#' comment.
bool hasHashComments(std::string_view c) {
    static constexpr std::string_view hash[] = {"python", "perl",  "ruby", "php",
                                                "tcl",    "shell", "awk",  "r",
                                                "asm",    "text",  "rst",  "markdown"};
    return std::find(std::begin(hash), std::end(hash), c) != std::end(hash);
}

bool isPreprocessorLine(std::string_view t) {
    std::string_view w = trimLeft(t.substr(1));
    static constexpr std::string_view words[] = {"include", "define", "undef",  "if",     "ifdef",
                                                 "ifndef",  "elif",   "else",   "endif",  "pragma",
                                                 "error",   "line",   "import", "warning"};
    for (std::string_view d : words)
        if (startsWith(w, d) && (w.size() == d.size() || !isIdentChar(w[d.size()])))
            return true;
    return false;
}

// What follows a leading block of three or more '#' comment lines (a coding
// line, a licence); the whole text when it opens otherwise.
std::string_view afterLeadingHashComments(std::string_view text) {
    std::size_t p = 0, comments = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        std::size_t next = e == text.npos ? text.size() : e + 1;
        std::string_view t = trim(text.substr(p, next - p));
        if (!t.empty()) {
            if (t[0] != '#' || startsWith(t, "#!") || isPreprocessorLine(t))
                break;
            ++comments;
        }
        p = next;
    }
    return comments >= 3 ? text.substr(p) : text;
}

// Most lines are forms or within them, and the parentheses balance.
bool sExpressionShaped(std::string_view text, const TextLines& lines) {
    std::size_t forms = 0, other = 0;
    for (std::string_view l : lines.meaningful(";")) {
        std::string_view t = trimLeft(l);
        if (t[0] == '(')
            ++forms;
        else if (t.size() == l.size())
            ++other; // code at the margin that opens no form
    }
    std::size_t open = 0, close = 0;
    for (char c : text) {
        open += c == '(';
        close += c == ')';
    }
    return forms >= 3 && other * 5 <= forms && open * 10 >= close * 9 && close * 10 >= open * 9;
}

void classifyContent(std::string_view text, const TokenModel& model, Classes& out) {
    if (signedElsewhere(text))
        return;
    if (markupRules(text, out) || jsonRules(text, out))
        return;
    // The line-based rules and the model decide from the start of the text.
    text = text.substr(0, maxRuleBytes);
    TextLines lines(text, maxLines);
    if (signatureRules(text, lines, out) || sourceRules(text, lines, out))
        return;
    auto scores = model.score(text);
    // A licence in '#' comments can lead the model to a language that has no
    // such comments (it has seen the same words under '%%' or '//'). Then the
    // code after the comments is judged alone; if that still names a language
    // without '#' comments, or nothing follows the comments, no language is
    // named and the prose rules decide.
    if (!scores.empty() && !hasHashComments(scores[0].name) &&
        scores[0].probability >= minProbability) {
        std::string_view code = afterLeadingHashComments(text);
        if (code.size() != text.size()) {
            scores = model.score(code);
            if (!scores.empty() && !hasHashComments(scores[0].name))
                scores.clear();
        }
    }
    // Python told by its statements, looked for at most once on the paths
    // where the model has not settled the language.
    std::optional<bool> python;
    auto answerPython = [&] {
        if (!python)
            python = pythonByStatements(text, lines);
        if (*python)
            out.push_back({"python", 60});
        return *python;
    };
    // Columns of assembly or tab-aligned code can pass for a table; a model
    // that is all but certain of a language knows better.
    bool certain =
        !scores.empty() && scores[0].probability >= 0.95 && !isDocumentClass(scores[0].name);
    if (tableRules(text, lines, out, !certain))
        return;
    // Clear prose markup with next to no code-like lines needs no model.
    std::size_t codeLines = 0;
    for (std::string_view l : lines.all()) {
        std::string_view t = trim(l);
        codeLines += !t.empty() && (t.back() == ';' || t.back() == '{' || t.back() == '}');
    }
    if (!certain && codeLines * 20 <= lines.all().size() &&
        (answerPython() || documentRules(text, lines, out, 5)))
        return;
    // lines of text outside /* */ and // comments, which a licence fills
    std::size_t nonBlank = 0, directives = 0, proseLines = 0;
    bool inComment = false;
    for (std::string_view l : lines.all()) {
        std::string_view t = trim(l);
        if (startsWith(t, "/*")) {
            inComment = true;
            t = t.substr(2);
        }
        if (inComment) {
            // what follows the comment's end on its line still counts
            std::size_t end = findIn(t, "*/");
            if (end == t.npos)
                continue;
            inComment = false;
            t = trim(t.substr(end + 2));
        }
        if (t.empty() || startsWith(t, "//"))
            continue;
        ++nonBlank;
        proseLines += isProseLine(t);
        directives += startsWith(t, "#include") || startsWith(t, "#define") ||
                      startsWith(t, "#if") || startsWith(t, "# define");
    }
    bool lisp = sExpressionShaped(text, lines);
    if (lisp && (scores.empty() || std::string_view(familyOf(scores[0].name)) != "lisp")) {
        // Parenthesised forms throughout: a Lisp whatever its words say.
        std::string_view dialect = lispDialect(text);
        if (dialect.empty())
            dialect = containsNoCase(text, "(defun ") ? "lisp"
                      : contains(text, "(define ")    ? "scheme"
                                                      : "";
        if (!dialect.empty()) {
            out.push_back({std::string(dialect), 60});
            return;
        }
    }
    bool prose = !scores.empty() && isBraceLanguage(scores[0].name) &&
                 (codeLines + directives) * 20 < nonBlank && proseLines * 10 >= nonBlank * 6;
    if (scores.empty() || isDocumentClass(scores[0].name) || prose) {
        if (answerPython())
            return;
        std::string_view hint;
        if (!scores.empty() && scores[0].probability >= 0.5)
            hint = scores[0].name;
        documentRules(text, lines, out, 3, hint);
        return;
    }
    std::string_view top = scores[0].name;
    double p = scores[0].probability;
    // Close relatives share their evidence: the family decides whether to
    // answer, the member with most votes (or the dialect rules) which.
    double family = 0;
    for (const auto& s : scores)
        if (familyOf(s.name) == familyOf(top))
            family += s.probability;
    if (std::string_view(familyOf(top)) == "lisp") {
        std::string_view dialect = lispDialect(text);
        if (!dialect.empty() && family >= minProbability) {
            out.push_back({std::string(dialect), modelConfidence(std::max(p, family))});
            return;
        }
    } else if (std::string_view(familyOf(top)) == "c") {
        p = family;
    }
    if (p >= minProbability) {
        std::string_view lang = refineLanguage(top, text, lines);
        out.push_back({std::string(lang), modelConfidence(p)});
        if (scores.size() > 1 && scores[1].probability >= minRunnerUp &&
            !isDocumentClass(scores[1].name) && familyOf(scores[1].name) != familyOf(top))
            out.push_back({std::string(refineLanguage(scores[1].name, text, lines)), 40});
        return;
    }
    if (!answerPython())
        documentRules(text, lines, out, 3);
}

} // namespace

std::vector<TextClass> classify(std::span<const unsigned char> head, std::uint64_t,
                                const TokenModel& model) {
    DecodedText decoded;
    if (!decodeText(head, decoded))
        return {};
    Classes out;
    classifyContent(decoded.text, model, out);
    addEncoding(decoded.encoding, out);
    return out;
}

} // namespace quarvex::text
