/*
 * Recognisers for tables, YAML and prose markup that judge a text by counts over its lines.
 * tableRules tries tab-separated columns first (only when tabsToo is set), then commas, semicolons
 * and pipes through delimited, then yamlRule; the first success pushes one class. documentRules
 * tries TeX first, using a MarkerSet of command kinds and then the share of lines that open with a
 * control sequence. It then scores Markdown and reStructuredText features and accepts one whose
 * score reaches minScore, or 2 when the hint names it.
 */
#include "engine/text/FormatRules.h"
#include "engine/text/MarkerSet.h"

#include <algorithm>
#include <array>

namespace quarvex::text {
namespace {

// Splits the text into records (a quoted field may span lines) and checks
// that they agree on their number of delimiters. The last record may be cut
// by the end of the block, so it is left out.
bool delimited(std::string_view text, char d) {
    // want is the delimiter count of the first nonblank record, and every later record is compared
    // with it.
    int want = -1;
    std::size_t records = 0, same = 0, leading = 0, ragged = 0;
    int count = 0;
    bool quoted = false, atStart = true, empty = true;
    std::size_t limit = std::min<std::size_t>(text.size(), 8 * 1024);
    // At most 8 KiB and 200 records are examined, so a huge file costs the same as a short one.
    for (std::size_t i = 0; i < limit && records < 200; ++i) {
        char c = text[i];
        // Quotes toggle the quoted state, so delimiters and newlines inside a quoted field belong
        // to that field. A doubled quote "" toggles twice and leaves the state unchanged.
        if (c == '"') {
            quoted = !quoted;
            empty = false;
        } else if (quoted) {
            continue;
        } else if (c == '\n') {
            // Lines holding nothing or only '\r' are not records and do not set want.
            if (!empty) {
                if (want < 0)
                    want = count;
                ++records;
                same += count == want;
                // A row may lack up to two trailing delimiters when the first row has at least
                // four. With want 5, rows of 3 or 4 count as ragged; with want 3, no row can be
                // ragged.
                ragged += count < want && want >= 4 && count >= want - 2;
            }
            count = 0;
            atStart = true;
            empty = true;
            continue;
        } else if (c == d) {
            ++count;
            leading += atStart;
            empty = false;
        } else if (c != '\r') {
            empty = false;
        }
        atStart = false;
    }
    // If the first record has no delimiter at all, the text is not a table for this delimiter.
    if (want < 1 || records < 2)
        return false;
    // rows that open with the delimiter are indented code, not records
    if (leading * 5 > records)
        return false;
    // Data rows may leave trailing columns out (ragged files); beyond that,
    // a long table may have a few odd rows, a short one none.
    std::size_t needSame = records < 10 ? records : records - records / 10;
    // two columns need more rows to tell them from prose with a comma
    std::size_t needRecords = want >= 2 ? 2 : 5;
    // For example, 30 records need 27 that are equal or ragged, while 8 records need all 8. With
    // one delimiter per row, at least 5 records are needed.
    return same + ragged >= needSame && records >= needRecords;
}

bool looksLikeCode(std::string_view l) {
    std::string_view t = trim(l);
    return !t.empty() && (t.back() == ';' || t.back() == '{' || t.back() == '}' ||
                          startsWith(t, "//") || startsWith(t, "/*"));
}

// A first line of "%YAML" settles the matter. Otherwise at least three lines from meaningful("#")
// are needed, and each one must be a key, a list item, a document marker or an indented
// continuation.
bool yamlRule(const TextLines& lines) {
    const auto& all = lines.all();
    if (all.empty())
        return false;
    if (startsWith(all[0], "%YAML"))
        return true;
    auto m = lines.meaningful("#");
    if (m.size() < 3)
        return false;
    std::size_t keys = 0, items = 0, other = 0, topKeys = 0;
    bool docStart = startsWith(all[0], "---") && trim(all[0]).size() == 3;
    for (std::string_view l : m) {
        std::string_view tl = trim(l);
        // A tab-indented line, a trailing ';', a lone brace or a comment opener marks code, and
        // rejects the text at once.
        if (l[0] == '\t' || tl.back() == ';' || tl == "{" || tl == "}" || startsWith(tl, "//") ||
            startsWith(tl, "/*"))
            return false;
        std::string_view t = trimLeft(l);
        if (t == "---" || t == "...")
            continue;
        if (startsWith(t, "- ") || t == "-") {
            ++items;
            continue;
        }
        // A quoted key runs to its closing quote, and a plain key runs over identifier characters,
        // '-', '.' and '/'. The key counts only when a ':' follows, then a space or the end of the
        // line, so "name: app" counts but "a:b" does not.
        std::size_t i = 0;
        if (t[0] == '"' || t[0] == '\'') {
            std::size_t q = t.find(t[0], 1);
            i = q == t.npos ? t.size() : q + 1;
        } else {
            while (i < t.size() && (isIdentChar(t[i]) || t[i] == '-' || t[i] == '.' || t[i] == '/'))
                ++i;
        }
        if (i > 0 && i < t.size() && t[i] == ':' && (i + 1 == t.size() || t[i + 1] == ' ')) {
            ++keys;
            // A key counts as top level only when its line has no leading indentation.
            topKeys += t.size() == l.size();
        } else if (l[0] == ' ') {
            ++other; // continuation of a block scalar or a folded value
        } else {
            return false;
        }
    }
    // For example, 10 meaningful lines need at least 8 keys or items, plus either 3 keys or a
    // "---" first line with 2 keys or items.
    return topKeys >= 1 && (keys + items) * 10 >= m.size() * 8 &&
           (keys >= 3 || (docStart && keys + items >= 2));
}

bool markdownScore(std::string_view text, const TextLines& lines, int& score) {
    const auto& all = lines.all();
    int headings = 0, fences = 0, lists = 0, links = 0, emphasis = 0, setext = 0, quotes = 0;
    int hashLines = 0, nonBlank = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string_view l = all[i];
        nonBlank += !trim(l).empty();
        // This counts lines opening with '#' right after another such line. Runs of these read as
        // comments.
        hashLines += startsWith(l, "#") && i > 0 && startsWith(all[i - 1], "#");
        if (startsWith(l, "# ") || startsWith(l, "## ") || startsWith(l, "### ") ||
            startsWith(l, "#### "))
            ++headings;
        if (startsWith(l, "```") || startsWith(l, "~~~"))
            ++fences;
        if (startsWith(l, "- ") || startsWith(l, "* ") || startsWith(l, "+ ") ||
            startsWith(l, "1. "))
            ++lists;
        if (startsWith(l, "> "))
            ++quotes;
        // Only '=' underlines are counted here, under a nonblank line, with at least three
        // characters.
        if (i > 0 && !trim(all[i - 1]).empty() && l.size() >= 3 &&
            l.find_first_not_of('=') == l.npos)
            ++setext;
    }
    std::string_view head = text.substr(0, 32 * 1024);
    for (std::size_t p = head.find("]("); p != head.npos && links < 50; p = head.find("](", p + 2))
        ++links;
    for (std::size_t p = head.find("**"); p != head.npos && emphasis < 50;
         p = head.find("**", p + 2))
        ++emphasis;
    // headings stand alone; runs of "# ..." lines are comments
    if (hashLines * 10 > nonBlank * 2)
        headings = 0;
    // Headings, fence pairs and links weigh 2 each; the other features weigh 1. For example, "#
    // Title", one link and two "- " items score 2+2+1 = 5.
    score = (headings > 0) * 2 + (fences >= 2) * 2 + (links > 0) * 2 + (lists >= 2) +
            (emphasis >= 2) + (setext > 0) + (quotes > 0) + (contains(head, "`") ? 1 : 0);
    // The score alone never qualifies a text; it needs at least one ATX or setext heading.
    return headings + setext > 0;
}

bool rstScore(std::string_view text, const TextLines& lines, int& score) {
    const auto& all = lines.all();
    int underlines = 0, directives = 0, roles = 0, literal = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
        std::string_view l = all[i];
        std::string_view prev = trim(all[i - 1]);
        // An underline is a run of one repeated punctuation character, at least three long and at
        // least as long as the trimmed line above. For example, "Title" over "=====" counts.
        if (l.size() >= 3 && !prev.empty() && l.size() >= prev.size() &&
            (l[0] == '=' || l[0] == '-' || l[0] == '~' || l[0] == '^' || l[0] == '*' ||
             l[0] == '#' || l[0] == '+' || l[0] == '"') &&
            l.find_first_not_of(l[0]) == l.npos)
            ++underlines;
        if (startsWith(trimLeft(l), ".. ") && contains(l, "::"))
            ++directives;
        if (trim(l).size() >= 2 && trim(l).substr(trim(l).size() - 2) == "::")
            ++literal;
    }
    std::string_view head = text.substr(0, 32 * 1024);
    // Each of the six markers adds at most 1, however often it occurs.
    roles = contains(head, "``") + contains(head, "`_") + contains(head, ":ref:`") +
            contains(head, ":func:`") + contains(head, ":class:`") + contains(head, ".. _");
    score = (underlines > 0) * 2 + (directives > 0) * 2 + roles + (literal > 0);
    // As with Markdown, the score alone is not enough; an underline or a directive must be
    // present.
    return underlines + directives > 0;
}

bool texRule(std::string_view text) {
    std::string_view head = text.substr(0, 16 * 1024);
    static constexpr std::string_view commands[] = {"\\begin{",       "\\end{",
                                                    "\\section{",     "\\subsection{",
                                                    "\\usepackage",   "\\newcommand",
                                                    "\\def\\",        "\\input{",
                                                    "\\label{",       "\\item ",
                                                    "\\chapter{",     "\\emph{",
                                                    "\\textbf{",      "\\makeatletter",
                                                    "\\renewcommand", "\\cite{",
                                                    "\\let\\",        "\\input ",
                                                    "\\bye",          "\\hbox",
                                                    "\\vskip",        "\\catcode",
                                                    "\\expandafter",  "\\ExplSyntaxOn",
                                                    "\\cs_new",       "\\NewDocumentCommand",
                                                    "\\par",          "\\noindent",
                                                    "\\bf ",          "\\it "};
    // The set is built once, and countIn reports how many of the command kinds occur in the head.
    static const MarkerSet commandMarkers(commands);
    const int kinds = commandMarkers.countIn(head);
    if (kinds >= 3)
        return true;
    // plain TeX and macro files: most lines start with a control sequence
    std::size_t lines = 0, control = 0;
    // The fallback reads at most 400 lines that are neither blank nor '%' comments.
    for (std::size_t p = 0; p < head.size() && lines < 400;) {
        const std::string_view line = lineAt(head, p);
        p += line.size() + 1;
        std::string_view l = trim(line);
        if (l.empty() || l[0] == '%')
            continue;
        ++lines;
        control += l[0] == '\\' && l.size() > 1 && isAlpha(l[1]);
    }
    // For example, 8 such lines with 4 starting like "\foo" pass, provided at least one listed
    // command occurs somewhere.
    return kinds >= 1 && lines >= 5 && control * 2 >= lines;
}

} // namespace

bool tableRules(std::string_view text, const TextLines& lines, Classes& out, bool tabsToo) {
    if (tabsToo && delimited(text, '\t')) {
        out.push_back({"tsv", 85});
        return true;
    }
    // The delimiters are tried in order, and the first one whose records agree decides.
    for (char d : {',', ';', '|'}) {
        if (delimited(text, d)) {
            // code lines rarely agree on their commas; still refuse obvious code
            std::size_t code = 0, rows = 0;
            for (std::string_view l : lines.all()) {
                rows += !trim(l).empty();
                code += looksLikeCode(l);
            }
            // More than 10% code-looking nonblank lines ends the whole loop, not just this
            // delimiter. Later delimiters are then never tried, and only YAML remains.
            if (code * 10 > rows)
                break;
            out.push_back({"csv", 85});
            return true;
        }
    }
    if (yamlRule(lines)) {
        out.push_back({"yaml", 80});
        return true;
    }
    return false;
}

bool documentRules(std::string_view text, const TextLines& lines, Classes& out, int minScore,
                   std::string_view hint) {
    // TeX is checked first and does not depend on minScore.
    if (texRule(text)) {
        out.push_back({"tex", 75});
        return true;
    }
    int md = 0, rst = 0;
    bool isMd = markdownScore(text, lines, md);
    bool isRst = rstScore(text, lines, rst);
    // reStructuredText wins only when it strictly outscores Markdown. On a tie the Markdown check
    // decides.
    if (isRst && rst >= (hint == "rst" ? 2 : minScore) && rst > md) {
        out.push_back({"rst", 70});
        return true;
    }
    if (isMd && md >= (hint == "markdown" ? 2 : minScore)) {
        out.push_back({"markdown", 70});
        return true;
    }
    return false;
}

} // namespace quarvex::text
