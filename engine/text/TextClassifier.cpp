// Encoding first, then structured formats by rule, then the token model for
// source code, then prose markup; the encoding classes always come along so
// plain text keeps an answer of its own.
#include "engine/text/TextClassifier.h"

#include "engine/text/FormatRules.h"
#include "engine/text/TextDecoder.h"

#include <algorithm>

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
    if (!certain && codeLines * 20 <= lines.all().size() && documentRules(text, lines, out, 5))
        return;
    if (scores.empty() || isDocumentClass(scores[0].name)) {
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
