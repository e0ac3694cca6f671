/*
 * Guesses a source file's language from its text with a fixed sequence of heuristics. sourceRules
 * first reads a "#!" interpreter line, then an editor mode line in the first three lines, then
 * tries marker lines in the first 16 KiB and finally scoring rules for assembly, C++, capitalised
 * Lisp, CMake, batch files and makefiles. The first rule that matches appends one class and its
 * confidence to out, after refineLanguage has narrowed it. refineLanguage splits broad languages
 * by content: C from C++ and headers, Perl scripts from modules, CSS from Less and SCSS,
 * JavaScript from TypeScript. lispDialect scores the Lisp family separately; the marker sets are
 * function-local statics built on first use.
 */
#include "engine/text/FormatRules.h"
#include "engine/text/MarkerSet.h"

#include <string>

namespace quarvex::text {
namespace {

// One spelling and its class; lookup scans a table in order and returns the first matching entry.
struct Alias {
    // The spelling compared against a name taken from the text.
    std::string_view name;
    // The class returned on a match; every entry points at a string literal, so the pointer stays
    // valid.
    const char* cls;
};

// Interpreter names after "#!" (directory and version digits removed).
constexpr Alias interpreters[] = {
    {"sh", "shell"},
    {"bash", "shell"},
    {"dash", "shell"},
    {"ksh", "shell"},
    {"zsh", "shell"},
    {"ash", "shell"},
    {"mksh", "shell"},
    {"python", "python"},
    {"pypy", "python"},
    {"perl", "perl"},
    {"ruby", "ruby"},
    {"awk", "awk"},
    {"gawk", "awk"},
    {"mawk", "awk"},
    {"nawk", "awk"},
    {"tclsh", "tcl"},
    {"wish", "tcl"},
    {"expect", "tcl"},
    {"lua", "lua"},
    {"luajit", "lua"},
    {"texlua", "lua"},
    {"node", "javascript"},
    {"nodejs", "javascript"},
    {"php", "php"},
    {"Rscript", "r"},
    {"R", "r"},
    {"make", "makefile"},
    {"escript", "erlang"},
    {"guile", "scheme"},
    {"csi", "scheme"},
    {"racket", "scheme"},
    {"sbcl", "lisp"},
    {"clisp", "lisp"},
    {"emacs", "elisp"},
    {"ts-node", "typescript"},
    {"deno", "typescript"},
    {"tsx", "typescript"},
    {"gosh", "scheme"},
    {"chibi-scheme", "scheme"},
};

// Mode names in editor mode lines ("-*- mode: perl -*-", "vim: ft=sh").
constexpr Alias modes[] = {
    {"python", "python"},
    {"perl", "perl"},
    {"cperl", "perl"},
    {"ruby", "ruby"},
    {"sh", "shell"},
    {"shell-script", "shell"},
    {"bash", "shell"},
    {"tcl", "tcl"},
    {"lua", "lua"},
    {"lisp", "lisp"},
    {"common-lisp", "lisp"},
    {"emacs-lisp", "elisp"},
    {"elisp", "elisp"},
    {"scheme", "scheme"},
    {"erlang", "erlang"},
    {"c", "c"},
    {"c++", "cpp"},
    {"cpp", "cpp"},
    {"makefile", "makefile"},
    {"make", "makefile"},
    {"awk", "awk"},
    {"sql", "sql"},
    {"css", "css"},
    {"scss", "scss"},
    {"javascript", "javascript"},
    {"js", "javascript"},
    {"java", "java"},
    {"r", "r"},
    {"go", "go"},
    {"rust", "rust"},
    {"php", "php"},
    {"asm", "asm"},
    {"tex", "tex"},
    {"latex", "tex"},
    {"yaml", "yaml"},
    {"markdown", "markdown"},
    {"rst", "rst"},
    {"cmake", "cmake"},
    {"typescript", "typescript"},
};

// Linear scan returning the class of the first equal name, or nullptr. With noCase, equal length
// plus a case-insensitive prefix amounts to case-insensitive equality, so "Perl" finds "perl" in
// modes but not when noCase is false.
const char* lookup(std::string_view name, const Alias* table, std::size_t n, bool noCase) {
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view a = table[i].name;
        if (noCase ? (a.size() == name.size() && startsWithNoCase(name, a)) : a == name)
            return table[i].cls;
    }
    return nullptr;
}

// Skips leading blanks, then returns the run up to the next blank; gives an empty view for blank
// input.
std::string_view firstWord(std::string_view s) {
    s = trimLeft(s);
    std::size_t e = 0;
    while (e < s.size() && !isBlank(s[e]))
        ++e;
    return s.substr(0, e);
}

// Expects a line starting with "#!", which the caller checks. Example: "#!/usr/bin/env -S
// python3.11 -u" gives prog "/usr/bin/env" and base "env"; the env loop skips "-S" and takes
// "python3.11"; stripping digits and dots leaves "python", which maps to "python".
const char* shebangClass(std::string_view line) {
    std::string_view rest = trimLeft(line.substr(2));
    std::string_view prog = firstWord(rest);
    std::size_t slash = prog.rfind('/');
    std::string_view base = slash == prog.npos ? prog : prog.substr(slash + 1);
    // Keeps the words after the program so env's arguments can be read.
    rest = trimLeft(rest.substr(prog.size()));
    if (base == "env") {
        // env [-S] [-i] [VAR=value...] PROGRAM
        for (;;) {
            std::string_view w = firstWord(rest);
            if (w.empty())
                return nullptr;
            rest = trimLeft(rest.substr(w.size()));
            // Options and VAR=value assignments come before the program, so they are skipped; if
            // the words run out first, there is no class.
            if (w[0] == '-' || contains(w, "="))
                continue;
            base = w;
            break;
        }
    }
    // strip version suffixes: python3.11, perl5.36, wish8.6
    while (!base.empty() && (isDigit(base.back()) || base.back() == '.'))
        base.remove_suffix(1);
    // Removes a hyphen left bare by stripping a version, so "pypy-3" ends as "pypy" rather than
    // "pypy-".
    if (!base.empty() && base.back() == '-')
        base.remove_suffix(1);
    // Case-sensitive, so the table's "R" and "Rscript" have to be matched in their own case.
    return lookup(base, interpreters, std::size(interpreters), false);
}

// "-*- mode: NAME -*-", "-*- NAME -*-" or "vim: set ft=NAME" in one line.
const char* modeLineClass(std::string_view line) {
    // Emacs form: the name sits between two "-*-" markers on the same line.
    std::size_t p = line.find("-*-");
    if (p != line.npos) {
        std::string_view in = line.substr(p + 3);
        std::size_t e = in.find("-*-");
        if (e != in.npos) {
            in = trim(in.substr(0, e));
            // "mode:" is searched before "Mode:", and the name runs from just after the key.
            std::size_t m = in.find("mode:");
            if (m == in.npos)
                m = in.find("Mode:");
            std::string_view name;
            if (m != in.npos)
                name = in.substr(m + 5);
            else if (!contains(in, ":"))
                name = in;
            name = trim(name);
            // Cuts at the first ';', so "mode: python; coding: utf-8" yields "python"; with no
            // ';', npos keeps the whole name.
            std::size_t end = name.find(';');
            name = trim(name.substr(0, end));
            // An empty name goes on to the vim keys, but an unknown non-empty name returns nullptr
            // without trying them.
            if (!name.empty())
                return lookup(name, modes, std::size(modes), true);
        }
    }
    // Keys are tried in this order, and the first one found settles the line. The name is a run of
    // identifier characters, '+' and '-', so "vim: set ft=cpp ts=4:" gives "cpp".
    for (std::string_view key : {"vim: set ft=", "vim: ft=", "vim: set filetype=", "vim:ft=",
                                 "vi: set ft=", "vim: filetype="}) {
        std::size_t q = line.find(key);
        if (q != line.npos) {
            std::string_view name = line.substr(q + key.size());
            std::size_t e = 0;
            while (e < name.size() && (isIdentChar(name[e]) || name[e] == '+' || name[e] == '-'))
                ++e;
            // Returns even when lookup fails, so a second key later on the same line is never
            // tried.
            return lookup(name.substr(0, e), modes, std::size(modes), true);
        }
    }
    return nullptr;
}

// Adds one for each line starting with p; indented lets leading blanks come before the prefix.
std::size_t countLinesStarting(const std::vector<std::string_view>& lines, std::string_view p,
                               bool noCase = false, bool indented = false) {
    std::size_t n = 0;
    for (std::string_view l : lines) {
        std::string_view s = indented ? trimLeft(l) : l;
        n += noCase ? startsWithNoCase(s, p) : startsWith(s, p);
    }
    return n;
}

// Scores the lines as CMake. A line counts as a hit when its leading identifier equals a command
// name (ignoring case) and the next non-blank character is '(', so "IF (X)" matches "if(".
bool cmakeRule(const TextLines& lines) {
    static constexpr std::string_view commands[] = {"cmake_minimum_required(",
                                                    "project(",
                                                    "add_executable(",
                                                    "add_library(",
                                                    "target_link_libraries(",
                                                    "find_package(",
                                                    "set(",
                                                    "include(",
                                                    "install(",
                                                    "if(",
                                                    "endif(",
                                                    "else(",
                                                    "elseif(",
                                                    "foreach(",
                                                    "endforeach(",
                                                    "macro(",
                                                    "endmacro(",
                                                    "function(",
                                                    "endfunction(",
                                                    "message(",
                                                    "option(",
                                                    "list(",
                                                    "string(",
                                                    "add_subdirectory(",
                                                    "include_directories(",
                                                    "add_definitions(",
                                                    "set_target_properties(",
                                                    "add_custom_command(",
                                                    "add_custom_target(",
                                                    "target_include_directories(",
                                                    "get_filename_component(",
                                                    "mark_as_advanced(",
                                                    "find_path(",
                                                    "find_library(",
                                                    "add_test(",
                                                    "configure_file(",
                                                    "unset(",
                                                    "return(",
                                                    "target_compile_definitions(",
                                                    "set_property(",
                                                    "get_property(",
                                                    "file(",
                                                    "execute_process(",
                                                    "math(",
                                                    "find_package_handle_standard_args(",
                                                    "cmake_parse_arguments(",
                                                    "while(",
                                                    "endwhile("};
    // The count of meaningful lines, with "#" as the comment prefix, is the denominator of the
    // final coverage test.
    auto m = lines.meaningful("#");
    std::size_t hits = 0, strong = 0, other = 0, comment = 0;
    bool inBracketComment = false;
    for (std::string_view l : lines.all()) {
        // bracket comments: #[[ ... ]] or #[==[ ... ]==]
        std::string_view t = trimLeft(l);
        // Inside a bracket comment, every line counts as comment until one shows a closing marker.
        if (inBracketComment) {
            ++comment;
            if (startsWith(t, "#]") || contains(t, "]]") || contains(t, "]=="))
                inBracketComment = false;
            continue;
        }
        if (startsWith(t, "#[[") || startsWith(t, "#[=")) {
            ++comment;
            // Skips the three opening characters, so the comment stays open only when the opening
            // line has no closer of its own.
            inBracketComment = !contains(t.substr(3), "]]") && !contains(t.substr(3), "]=");
            continue;
        }
        // Blank lines and ordinary "#" comments neither support nor count against CMake.
        if (t.empty() || t[0] == '#')
            continue;
        bool hit = false;
        std::string_view word = leadingIdent(t);
        // An empty identifier gets an empty range, so no command is compared.
        for (std::string_view c : word.empty() ? std::span<const std::string_view>{}
                                               : std::span<const std::string_view>(commands)) {
            // The stored names end in '(', which is dropped here so that blanks may stand between
            // the name and the parenthesis.
            std::string_view name = c.substr(0, c.size() - 1);
            if (word.size() == name.size() && startsWithNoCase(word, name)) {
                std::string_view after = trimLeft(t.substr(name.size()));
                if (!after.empty() && after[0] == '(') {
                    hit = true;
                    // These commands are rarely mistaken for anything else; the bool adds 1 to
                    // strong on a match.
                    strong += c == "cmake_minimum_required(" || c == "add_executable(" ||
                              c == "add_library(" || c == "target_link_libraries(" ||
                              c == "find_package_handle_standard_args(" ||
                              c == "cmake_parse_arguments(";
                    break;
                }
            }
        }
        // A miss that starts with a character a CMake line would not start with, or that holds ';'
        // or '{', counts as another language's code.
        if (hit)
            ++hits;
        else if (!t.empty() && t[0] != ')' && t[0] != '"' && !isAlpha(t[0]) && t[0] != '$' &&
                 t[0] != '_')
            ++other; // code of another language
        else if (contains(t, ";") || contains(t, "{"))
            ++other;
    }
    // Needs two or more hits, a strong command or four hits, other lines at most a quarter of the
    // hits (hits 4 allows other 1 but not 2), and three times the hits plus comment lines at least
    // the meaningful count. Four hits and no comments fail against 13 meaningful lines.
    return hits >= 2 && (strong > 0 || hits >= 4) && other * 4 <= hits &&
           hits * 3 + comment >= m.size();
}

// A target line is unindented, not a comment, and has a colon that is neither first nor followed
// by '=', so "x := 1" is rejected. Before the colon only name, path, variable and pattern
// characters may appear, as in "build/%.o: %.c".
bool isMakeTarget(std::string_view l) {
    if (l.empty() || l[0] == '\t' || l[0] == ' ' || l[0] == '#')
        return false;
    std::size_t c = l.find(':');
    if (c == l.npos || c == 0 || (c + 1 < l.size() && l[c + 1] == '='))
        return false;
    for (std::size_t i = 0; i < c; ++i) {
        char ch = l[i];
        if (!(isIdentChar(ch) || ch == '.' || ch == '/' || ch == '-' || ch == '$' || ch == '(' ||
              ch == ')' || ch == '%' || ch == ' ' || ch == '{' || ch == '}'))
            return false;
    }
    return true;
}

// Checks for make's variable syntax or a .PHONY line before counting anything.
bool makefileRule(std::string_view text, const TextLines& lines) {
    // make's variables; without them "name:" plus an indented line is as
    // likely a Python block or a C label
    if (!contains(text, "$(") && !contains(text, "${") && !contains(text, "$@") &&
        !hasLineStarting(text, ".PHONY"))
        return false;
    const auto& all = lines.all();
    std::size_t targets = 0, recipes = 0, assigns = 0, directives = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string_view l = all[i];
        if (startsWith(l, ".PHONY") || startsWith(l, "ifeq ") || startsWith(l, "ifneq ") ||
            startsWith(l, "ifdef ") || startsWith(l, "endif") || startsWith(l, "include ") ||
            startsWith(l, "-include ") || startsWith(l, ".SUFFIXES"))
            ++directives;
        // A target counts only when the next line starts with a tab, i.e. when it has a recipe.
        if (isMakeTarget(l) && i + 1 < all.size() && startsWith(all[i + 1], "\t"))
            ++targets;
        // Counts every tab-started line, whether or not it follows a target.
        recipes += startsWith(l, "\t");
        // An assignment is an identifier followed, after blanks, by =, :=, += or ?=.
        std::string_view id = leadingIdent(l);
        if (!id.empty()) {
            std::string_view r = trimLeft(l.substr(id.size()));
            assigns += startsWith(r, "=") || startsWith(r, ":=") || startsWith(r, "+=") ||
                       startsWith(r, "?=");
        }
    }
    // Example: one target with a recipe plus a .PHONY line passes; with no directives it needs two
    // assignments, or three targets and three tab lines.
    return (targets >= 1 && (directives >= 1 || assigns >= 2)) || (targets >= 3 && recipes >= 3);
}

bool batchRule(const TextLines& lines) {
    auto m = lines.meaningful("");
    // "@echo off" or "@setlocal" in the first five meaningful lines settles it, in any case and
    // with any indentation.
    for (std::size_t i = 0; i < m.size() && i < 5; ++i)
        if (startsWithNoCase(trim(m[i]), "@echo off") || startsWithNoCase(trim(m[i]), "@setlocal"))
            return true;
    // Without that opener, two comment lines (rem or ::) and two typical commands must both be
    // present.
    std::size_t rem =
        countLinesStarting(m, "rem ", true, true) + countLinesStarting(m, ":: ", false, true);
    std::size_t cmds = countLinesStarting(m, "set ", true, true) +
                       countLinesStarting(m, "goto ", true, true) +
                       countLinesStarting(m, "if exist", true, true) +
                       countLinesStarting(m, "if errorlevel", true, true) +
                       countLinesStarting(m, "setlocal", true, true);
    return rem >= 2 && cmds >= 2;
}

// Go asm and GNU as sources have lines no other language writes.
bool asmRule(std::string_view text, const TextLines& lines) {
    // A line counts when it starts with "TEXT " and holds "(SB)" or the escaped byte pair. One
    // such line plus "textflag.h" anywhere in the text is enough; otherwise it takes two.
    const auto& all = lines.all();
    std::size_t goText = 0;
    for (std::string_view l : all)
        goText += startsWith(l, "TEXT ") && (contains(l, "(SB)") || contains(l, "\xC2\xB7"));
    if (goText >= 1 && contains(text, "textflag.h"))
        return true;
    if (goText >= 2)
        return true;
    return false;
}

// Forms written in capitals ("(DEFUN ", "(SETQ ") are old Common Lisp:
// Emacs Lisp and Scheme are written in lower case.
bool writtenInCapitals(std::string_view head) {
    // For each '(' reads the following run of letters and hyphens. It counts only runs of at least
    // three characters followed by a blank, so "(DEFUN f" counts as upper case, "(defun f" as
    // lower, and "(car)" is ignored.
    std::size_t upper = 0, lower = 0;
    for (std::size_t p = head.find('('); p != head.npos; p = head.find('(', p + 1)) {
        std::size_t e = p + 1;
        while (e < head.size() && (isAlpha(head[e]) || head[e] == '-'))
            ++e;
        if (e - p < 4 || e >= head.size() || !isBlank(head[e]))
            continue;
        bool allUpper = true, allLower = true;
        for (std::size_t i = p + 1; i < e; ++i) {
            allUpper &= !(head[i] >= 'a' && head[i] <= 'z');
            allLower &= !(head[i] >= 'A' && head[i] <= 'Z');
        }
        upper += allUpper;
        lower += allLower;
    }
    // Example: 12 upper and 5 lower passes; 12 upper and 6 lower fails, as does any count below 10
    // upper.
    return upper >= 10 && upper > lower * 2;
}

// Declared ahead because sourceRules calls it; it is defined in the later unnamed namespace of
// this same file.
bool cppRule(std::string_view head);

} // namespace

// Returns true after appending exactly one class, and false when there are no lines or no rule
// matches. Rule order matters: earlier, more specific rules shadow later ones, and the confidence
// passed falls from 92 to 80 as the evidence weakens.
bool sourceRules(std::string_view text, const TextLines& lines, Classes& out) {
    const auto& all = lines.all();
    if (all.empty())
        return false;
    // Returns true so each rule can end with "return add(...)"; the refined view is copied into a
    // std::string before it is stored.
    auto add = [&](const char* cls, unsigned conf) {
        std::string_view refined = refineLanguage(cls, text, lines);
        out.push_back({std::string(refined), conf});
        return true;
    };
    std::string_view first = all[0];
    if (startsWith(first, "#!")) {
        const char* cls = shebangClass(first);
        // A shell shebang is checked for a wrapper that re-executes another interpreter within the
        // next eleven lines.
        if (cls && std::string_view(cls) == "shell") {
            // the classic "exec tclsh" restart trick in a shell wrapper
            for (std::size_t i = 1; i < all.size() && i < 12; ++i) {
                std::string_view l = trimLeft(all[i]);
                if (startsWith(l, "exec tclsh") || startsWith(l, "exec wish") ||
                    startsWith(l, "exec expect"))
                    return add("tcl", 92);
                if (startsWith(l, "exec perl") || startsWith(l, "exec $PERL"))
                    return add("perl", 90);
            }
        }
        // A shebang naming an unknown interpreter falls through to the remaining rules instead of
        // ending the search.
        if (cls)
            return add(cls, 92);
    }
    // Only the first three lines are read for mode lines.
    for (std::size_t i = 0; i < all.size() && i < 3; ++i)
        if (const char* cls = modeLineClass(all[i]))
            return add(cls, 90);

    // substr clamps, so shorter texts are read whole; the later marker tests read this prefix
    // only.
    std::string_view head = text.substr(0, 16 * 1024);
    // Looks for "<?php" only in the first 2048 bytes.
    if (contains(head.substr(0, 2048), "<?php"))
        return add("php", 92);
    // The package and class markers are tested before \documentclass, so files that carry them are
    // not reported as "tex".
    if (hasLineStarting(head, "\\ProvidesPackage") || hasLineStarting(head, "\\NeedsTeXFormat"))
        return add("sty", 92);
    if (hasLineStarting(head, "\\ProvidesClass"))
        return add("cls", 90);
    if (hasLineStarting(head, "\\documentclass") || hasLineStarting(head, "\\documentstyle"))
        return add("tex", 92);
    if (hasLineStarting(head, "-module(") && hasLineStarting(head, "-export("))
        return add("erlang", 92);
    // A -record or -define line alone is weak evidence, so a second Erlang attribute is required
    // and the confidence is lower.
    if ((hasLineStarting(head, "-record(") || hasLineStarting(head, "-define(")) &&
        (hasLineStarting(head, "-include(") || hasLineStarting(head, "-type ") ||
         hasLineStarting(head, "-module(") || hasLineStarting(head, "-spec ")))
        return add("erlang", 88);
    if (startsWith(first, ";;; ") && contains(first, ".el ---"))
        return add("elisp", 92);
    if (hasLineStarting(head, "(define-module (") || startsWith(first, "#!r6rs") ||
        hasLineStarting(head, "(import (rnrs"))
        return add("scheme", 90);
    if (hasLineStarting(head, "(in-package ") || hasLineStarting(head, "(defpackage ") ||
        hasLineStarting(head, "(in-package #:") || hasLineStarting(head, "(asdf:defsystem"))
        return add("lisp", 88);
    // Assembly and C++ are tried before the looser scoring rules, whose signals such files could
    // also trip.
    if (asmRule(text, lines))
        return add("asm", 88);
    if (cppRule(head))
        return add("cpp", 86);
    // The cheap search for "(DEFUN " gates the full capital-letter count.
    if (contains(head, "(DEFUN ") && writtenInCapitals(head))
        return add("lisp", 80);
    if (cmakeRule(lines))
        return add("cmake", 90);
    if (batchRule(lines))
        return add("batch", 88);
    // Tried last and given less confidence than CMake and batch, since its gate accepts any text
    // holding "$(" or "${".
    if (makefileRule(text, lines))
        return add("makefile", 85);
    return false;
}

namespace {

// Guard macros are named after the header: FOO_H, _FOO_H_, FOO_HPP,
// FOO_INCLUDED. "#ifndef X / #define X" with another name gives a default.
bool isGuardName(std::string_view name) {
    // Accepts "_H" followed by end, '_', a lower-case letter, "PP", "XX" or "H": "FOO_H",
    // "_FOO_H_" and "FOO_HPP" pass, while "FOO_HANDLER" has to pass the tests after the loop
    // instead.
    for (std::size_t p = name.find("_H"); p != name.npos; p = name.find("_H", p + 1)) {
        std::string_view rest = name.substr(p + 2);
        if (rest.empty() || rest[0] == '_' || (rest[0] >= 'a' && rest[0] <= 'z') ||
            startsWith(rest, "PP") || startsWith(rest, "XX") || startsWith(rest, "H"))
            return true;
    }
    return contains(name, "INCLUDED") || contains(name, "_h_") ||
           (name.size() > 2 && name.substr(name.size() - 2) == "_h");
}

bool hasHeaderGuard(std::string_view head) {
    if (hasLineStarting(head, "#pragma once"))
        return true;
    for (std::size_t p = head.find("#ifndef "); p != head.npos; p = head.find("#ifndef ", p + 8)) {
        // Only an #ifndef at the start of a line counts.
        if (p > 0 && head[p - 1] != '\n')
            continue;
        // The guard name is the rest of that line, trimmed, and it must look like a guard name.
        std::string_view name = trim(lineAt(head, p + 8));
        if (!isGuardName(name))
            continue;
        // Reads on past the name: the next non-blank text must be '#', optional blanks, "define",
        // a blank, then the same name ended by a blank or the end of the head. "#ifndef FOO_H\n#
        // define FOO_H" passes.
        std::string_view next = trimLeft(head.substr(p + 8 + name.size()));
        if (!startsWith(next, "#"))
            continue;
        next = trimLeft(next.substr(1));
        if (!startsWith(next, "define") || next.size() < 7 || !isBlank(next[6]))
            continue;
        std::string_view defined = trimLeft(next.substr(7));
        if (startsWith(defined, name) &&
            (defined.size() == name.size() || isBlank(defined[name.size()])))
            return true;
    }
    return false;
}

// Constructs C cannot have settle it alone; the commoner ones need company.
int cppMarkerCount(std::string_view head) {
    // Each strong hit weighs three and each weak hit one, as counted by MarkerSet::countIn.
    // hasCppMarkers therefore needs a score of 3 (one strong hit or three weak ones) and cppRule a
    // score of 6.
    static constexpr std::string_view strong[] = {"std::",
                                                  "template <",
                                                  "template<",
                                                  "nullptr",
                                                  "using namespace ",
                                                  "public:",
                                                  "protected:",
                                                  "private:",
                                                  "::~",
                                                  "static_cast<",
                                                  "dynamic_cast<",
                                                  "reinterpret_cast<",
                                                  "const_cast<",
                                                  "#include <iostream>",
                                                  "#include <string>",
                                                  "#include <vector>",
                                                  "#include <memory>",
                                                  "#include <map>",
                                                  "#include <algorithm>",
                                                  "#include <cstdio>",
                                                  "#include <cstdlib>",
                                                  "#include <cstring>",
                                                  "#include <cmath>",
                                                  "Q_OBJECT"};
    static constexpr std::string_view weak[] = {
        "namespace ", "::",      "virtual ", "const override", "constexpr ", "this->",
        "operator",   "delete ", "class ",   "public ",        "new "};
    // Built once on first call; static local initialisation is thread-safe in C++11 and later.
    static const MarkerSet strongSet(strong), weakSet(weak);
    return strongSet.countIn(head) * 3 + weakSet.countIn(head);
}

bool hasCppMarkers(std::string_view head) {
    return cppMarkerCount(head) >= 3;
}

// "#include" lines with constructs only C++ has: C++ without the model.
bool cppRule(std::string_view head) {
    // Requires a line starting with "#include" as well, so prose or other languages that mention
    // C++ terms are not caught.
    return hasLineStarting(head, "#include") && cppMarkerCount(head) >= 6;
}

// Function bodies and prototypes in a C-like file.
struct Definitions {
    // refineLanguage reads only bodies.
    std::size_t bodies = 0, prototypes = 0;
};

// A body is counted in two ways. A '{' in column 0 counts unless the previous non-blank line
// starts a type, namespace, typedef or extern, or ends in '='. An unindented line ending ") {"
// counts unless it starts with struct or extern. "int f(void)\n{" and "int f(void) {" are each
// counted once.
Definitions countDefinitions(const TextLines& lines) {
    std::size_t bodies = 0, protos = 0;
    const auto& all = lines.all();
    std::string_view prev;
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string_view l = all[i];
        std::string_view t0 = trim(l);
        // a brace in column 0 that does not open a type or an initialiser
        // opens a function body (K&R definitions included)
        if (!l.empty() && l[0] == '{' && !startsWith(prev, "struct") &&
            !startsWith(prev, "union") && !startsWith(prev, "enum") &&
            !startsWith(prev, "typedef") && !startsWith(prev, "class") &&
            !startsWith(prev, "namespace") && !startsWith(prev, "extern") &&
            (prev.empty() || prev.back() != '='))
            ++bodies;
        if (!l.empty() && !isBlank(l[0]) && t0.size() > 3 && t0.substr(t0.size() - 3) == ") {" &&
            !startsWith(t0, "struct") && !startsWith(t0, "extern"))
            ++bodies;
        // prev holds the last non-blank line, trimmed, so blank lines between a signature and its
        // brace do not hide it.
        if (!t0.empty())
            prev = t0;
        std::string_view t = trim(l);
        // A prototype is an unindented line ending ");" that is not a return statement.
        if (t.size() > 2 && t.back() == ';' && t[t.size() - 2] == ')' && !isBlank(l[0]) &&
            !startsWith(t, "return"))
            ++protos;
    }
    return {bodies, protos};
}

// A module opens with its package statement, after comments and POD.
bool firstPerlStatementIsPackage(const TextLines& lines) {
    // A line starting '=' opens POD, which is skipped through the "=cut" line. Blank lines and '#'
    // comments are skipped too, and the first other line decides. An empty text gives false.
    bool pod = false;
    for (std::string_view l : lines.all()) {
        if (pod) {
            pod = !startsWith(l, "=cut");
            continue;
        }
        if (!l.empty() && l[0] == '=') {
            pod = true;
            continue;
        }
        std::string_view t = trim(l);
        if (t.empty() || t[0] == '#')
            continue;
        return startsWith(t, "package ");
    }
    return false;
}

// "@name: value;" at the start of a line (not an at-rule such as @media)
bool lessVariable(std::string_view head) {
    // Looks for '@' at the start of a line followed by an identifier and then ':' directly, so
    // "@text: #333;" matches and "@media screen" does not.
    for (std::size_t p = head.find('@'); p != head.npos; p = head.find('@', p + 1)) {
        if (p > 0 && head[p - 1] != '\n')
            continue;
        std::string_view id = leadingIdent(head.substr(p + 1));
        if (!id.empty() && p + 1 + id.size() < head.size() && head[p + 1 + id.size()] == ':')
            return true;
    }
    return false;
}

// Less in rules: a variable in a value ("color: @text;") or a mixin called
// as a statement (".rounded(4px);").
bool lessUsage(std::string_view head) {
    // Walks head line by line; p steps past each line and its newline. Lines starting with '@' are
    // left to lessVariable.
    for (std::size_t p = 0; p < head.size();) {
        std::string_view l = lineAt(head, p);
        p += l.size() + 1;
        std::string_view t = trim(l);
        if (t.empty() || t[0] == '@')
            continue;
        // A line starting with '.' or '#' and ending ");" is taken as a mixin call, e.g.
        // ".rounded(4px);".
        if ((t[0] == '.' || t[0] == '#') && t.size() > 3 && t.substr(t.size() - 2) == ");")
            return true;
        // one declaration a line, not a minified sheet
        std::size_t colon = t.find(':');
        if (colon == t.npos || contains(t, "{") || t.back() != ';')
            continue;
        // The search starts at the colon, so the character before each '@' always exists. Example:
        // "color: @text;" has a blank before the '@' and a letter after it, so it matches.
        for (std::size_t a = t.find('@', colon); a != t.npos; a = t.find('@', a + 1)) {
            char before = t[a - 1];
            if ((before == ' ' || before == ':' || before == '(' || before == ',') &&
                a + 1 < t.size() && isAlpha(t[a + 1]))
                return true;
        }
    }
    return false;
}

} // namespace

// Capitalised forms decide "lisp" first. Otherwise each dialect's markers are counted in the first
// 16 KiB. Scheme's count is lowered by one when compared, and an empty view is returned when no
// dialect clearly leads.
std::string_view lispDialect(std::string_view text) {
    std::string_view head = text.substr(0, 16 * 1024);
    if (writtenInCapitals(head))
        return "lisp";
    static constexpr std::string_view elisp[] = {"(defcustom ",
                                                 "(defgroup ",
                                                 "(interactive",
                                                 "(require '",
                                                 "(provide '",
                                                 ";;;###autoload",
                                                 "(setq ",
                                                 "(defface ",
                                                 "(define-minor-mode",
                                                 "(define-derived-mode",
                                                 "(with-current-buffer",
                                                 "(save-excursion",
                                                 "(defvar-local",
                                                 "(point)",
                                                 "(current-buffer)"};
    static constexpr std::string_view common[] = {
        "(defpackage ", "(in-package ", "(defmethod ",    "(defclass ",  "(defgeneric ",
        "(loop for ",   "(format t ",   "(defparameter ", "(setf ",      "(defvar *",
        "(declare (",   "(let* (",      "(defstruct ",    "(funcall #'", "(multiple-value-bind",
        "(make-array ", "(terpri"};
    static constexpr std::string_view scheme[] = {"(define (",
                                                  "(define ",
                                                  "(lambda (",
                                                  "(let loop ",
                                                  " #t)",
                                                  " #f)",
                                                  "(display ",
                                                  "(newline)",
                                                  "(set! ",
                                                  "(call-with-",
                                                  "(define-syntax ",
                                                  "(syntax-rules ",
                                                  "(import (",
                                                  "(use-modules ",
                                                  "(define-record-type ",
                                                  "(define-public ",
                                                  "#:use-module",
                                                  "(string-append ",
                                                  "(else ",
                                                  "(begin",
                                                  "(let-values"};
    static const MarkerSet elispMarkers(elisp), commonMarkers(common), schemeMarkers(scheme);
    int e = elispMarkers.countIn(head), c = commonMarkers.countIn(head),
        s = schemeMarkers.countIn(head);
    // "(define " also starts "(define-..." forms of the other dialects
    if (e >= 2 && e > c && e > s - 1)
        return "elisp";
    if (c >= 2 && c > e && c > s - 1)
        return "lisp";
    if (s >= 3 && s - 1 > e && s - 1 > c)
        return "scheme";
    return {};
}

// Returns either language itself or a string literal, so the view never points into text.
std::string_view refineLanguage(std::string_view language, std::string_view text,
                                const TextLines& lines) {
    std::string_view head = text.substr(0, 16 * 1024);
    // All three C-family names are reconsidered, so a guard turns even "c" or "cpp" into
    // "c-header".
    if (language == "c" || language == "cpp" || language == "c-header") {
        // The model knows headers by their contents; a guard settles it. Only
        // function bodies overrule the model's header.
        if (hasHeaderGuard(head))
            return "c-header";
        Definitions d = countDefinitions(lines);
        // A header without function bodies stays a header; one with bodies falls through and
        // becomes "c" or "cpp" by its markers.
        if (language == "c-header" && d.bodies == 0)
            return language;
        if (language == "c")
            return hasCppMarkers(head) ? "cpp" : "c";
        // Only "c-header" and "cpp" reach here: "cpp" is kept, and a header with bodies becomes
        // "cpp" only with markers.
        return hasCppMarkers(head) ? "cpp" : language == "cpp" ? "cpp" : "c";
    }
    // Needs a "package " line and one module sign. "1;" is searched in the whole text because a
    // module's final true value can lie past the first 16 KiB.
    if (language == "perl" && hasLineStarting(head, "package ") &&
        (firstPerlStatementIsPackage(lines) || hasLineStarting(text, "1;") ||
         hasLineStarting(head, "use Moose") || hasLineStarting(head, "our $VERSION") ||
         hasLineStarting(head, "our @EXPORT") || hasLineStarting(head, "@ISA") ||
         hasLineStarting(head, "use parent") || hasLineStarting(head, "use base")))
        return "perl-module";
    if (language == "css" || language == "scss" || language == "less") {
        // Any SCSS sign wins over Less signs, including "//" comments, which plain CSS does not
        // have.
        bool scss = hasLineStarting(head, "@mixin ") || hasLineStarting(head, "@use ") ||
                    contains(head, "@include ") || hasLineStarting(head, "$") ||
                    contains(head, "&:") || contains(head, "@extend ") ||
                    hasLineStarting(head, "//") || contains(head, "\n  //") ||
                    contains(head, "\n    //");
        bool less = contains(head, "@{") || lessVariable(head) || lessUsage(head);
        if (less && !scss)
            return "less";
        if (scss)
            return "scss";
        // nesting: a rule block opening inside another one (outside @media)
        int depth = 0;
        bool nested = false, atBlock = false;
        for (std::size_t i = 0; i < head.size(); ++i) {
            char c = head[i];
            // An '@' at depth 0 marks the coming block as an at-rule, so rules inside it do not
            // count as nesting.
            if (c == '@' && depth == 0)
                atBlock = true;
            if (c == '{') {
                if (depth >= 1 && !atBlock)
                    nested = true;
                ++depth;
            } else if (c == '}') {
                // Depth never drops below zero on a stray '}', and returning to zero ends the
                // at-rule.
                depth = depth > 0 ? depth - 1 : 0;
                if (depth == 0)
                    atBlock = false;
            }
        }
        return nested ? "scss" : "css";
    }
    if (language == "javascript" || language == "typescript") {
        static constexpr std::string_view ts[] = {
            ": string",           ": number",     ": boolean",    ": void",
            "interface ",         "import type ", "export type ", "private readonly ",
            "public constructor", ": any",        "<T>",          "enum "};
        static const MarkerSet tsMarkers(ts);
        // Two markers are needed, so a file reported as "typescript" with fewer comes back as
        // "javascript".
        return tsMarkers.countIn(head) >= 2 ? "typescript" : "javascript";
    }
    // Every other language is returned unchanged.
    return language;
}

} // namespace quarvex::text
