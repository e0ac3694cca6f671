// Rule-based recognisers for text formats with a clear structure. Each adds
// the classes it finds to `out` (most specific first) and returns true when
// it has settled what the text is, so later rules and the model stay out.
#pragma once

#include "engine/text/TextClassifier.h"
#include "engine/text/TextLines.h"

#include <string_view>
#include <vector>

namespace quarvex::text {

using Classes = std::vector<TextClass>;

// XML and its vocabularies, DTDs, HTML.
bool markupRules(std::string_view text, Classes& out);
// JSON (checked by a validating scan) and its vocabularies.
bool jsonRules(std::string_view text, Classes& out);
// Formats told by their first lines: certificates, mail, calendars, fonts,
// 3-D and drawing formats, patches, translations, configuration files.
bool signatureRules(std::string_view text, const TextLines& lines, Classes& out);
// Data told by its overall layout: CSV, TSV, YAML.
// `tabsToo` is false when tab-separated columns are more likely aligned code.
bool tableRules(std::string_view text, const TextLines& lines, Classes& out, bool tabsToo);
// Prose markup (Markdown, reStructuredText, TeX). `minScore` is how many
// kinds of markup must show; with a high one it runs before the model. When
// the model leans to `hint`, less markup of that kind will do.
bool documentRules(std::string_view text, const TextLines& lines, Classes& out, int minScore,
                   std::string_view hint = {});
// Scripts and sources with a clear marker: #! lines, editor mode lines and
// keywords that only one language uses.
bool sourceRules(std::string_view text, const TextLines& lines, Classes& out);
// Splits a language the model found into its usual file kinds (C source or
// header, Perl script or module, CSS or SCSS).
std::string_view refineLanguage(std::string_view language, std::string_view text,
                                const TextLines& lines);
// Tells Emacs Lisp, Common Lisp and Scheme apart by the forms each one uses;
// empty when the text does not lean clearly to one.
std::string_view lispDialect(std::string_view text);

} // namespace quarvex::text
