#include "engine/text/FormatRules.h"

namespace quarvex::text {
namespace {

bool isHeaderName(std::string_view l) {
    std::size_t i = 0;
    while (i < l.size() && (isIdentChar(l[i]) || l[i] == '-'))
        ++i;
    return i > 0 && i < l.size() && l[i] == ':';
}

// RFC 822 header lines at the top of a message: most lines are "Name: value"
// (or folded continuations) and a few well-known names occur.
bool looksLikeMailHeaders(const std::vector<std::string_view>& lines, std::size_t from) {
    static constexpr std::string_view known[] = {
        "From:",         "To:",         "Subject:",     "Date:",         "Message-ID:",
        "Message-Id:",   "Received:",   "Return-Path:", "MIME-Version:", "Content-Type:",
        "Delivered-To:", "Cc:",         "Reply-To:",    "In-Reply-To:",  "References:",
        "X-Mailer:",     "User-Agent:", "Sender:"};
    std::size_t headers = 0, knownHits = 0, other = 0;
    for (std::size_t i = from; i < lines.size() && i < from + 60; ++i) {
        std::string_view l = lines[i];
        if (trim(l).empty())
            break;
        if (l[0] == ' ' || l[0] == '\t')
            continue;
        if (!isHeaderName(l)) {
            ++other;
            continue;
        }
        ++headers;
        for (std::string_view k : known)
            if (startsWithNoCase(l, k)) {
                ++knownHits;
                break;
            }
    }
    return headers >= 3 && knownHits >= 2 && other == 0 && isHeaderName(lines[from]);
}

bool isIntelHexLine(std::string_view l) {
    if (l.size() < 11 || l[0] != ':')
        return false;
    for (std::size_t i = 1; i < l.size(); ++i)
        if (!isHexDigit(l[i]))
            return false;
    return (l.size() - 1) % 2 == 0;
}

// A Wavefront OBJ line: "v 1 2 3", "f 1/1 2/2 3/3", "vt", "vn", "o", "g", ...
bool isObjLine(std::string_view l) {
    static constexpr std::string_view keys[] = {
        "v",         "vt",    "vn",     "vp",     "f",        "l",        "p",    "o",
        "g",         "s",     "mtllib", "usemtl", "cstype",   "deg",      "bmat", "step",
        "curv",      "curv2", "surf",   "parm",   "trim",     "hole",     "scrv", "sp",
        "end",       "con",   "mg",     "bevel",  "c_interp", "d_interp", "lod",  "shadow_obj",
        "trace_obj", "ctech", "stech",  "maplib", "usemap",   "call",     "csh"};
    std::string_view w = leadingIdent(l);
    if (w.empty() || (w.size() < l.size() && !isBlank(l[w.size()])))
        return false;
    for (std::string_view k : keys)
        if (w == k)
            return true;
    return false;
}

bool objRule(const TextLines& lines) {
    std::size_t ok = 0, bad = 0, vertices = 0, faces = 0;
    for (std::string_view l : lines.meaningful("#")) {
        l = trimLeft(l);
        if (isObjLine(l)) {
            ++ok;
            std::string_view w = leadingIdent(l);
            vertices += w == "v";
            faces += w == "f" || w == "l";
        } else {
            ++bad;
        }
    }
    // faces follow all vertices, perhaps beyond the head block
    return vertices >= 3 && (faces >= 1 || vertices >= 50) && bad * 20 <= ok;
}

// DXF: pairs of lines, a group code (an integer) then a value, starting with
// "0" / "SECTION".
bool dxfRule(const std::vector<std::string_view>& lines) {
    // optional 999 comment pairs, then 0 / SECTION
    std::size_t start = 0;
    while (start + 1 < lines.size() && trim(lines[start]) == "999")
        start += 2;
    if (lines.size() < start + 4 || trim(lines[start]) != "0" ||
        trim(lines[start + 1]) != "SECTION")
        return false;
    std::size_t pairs = 0;
    for (std::size_t i = start; i + 1 < lines.size() && i < start + 200; i += 2) {
        std::string_view code = trim(lines[i]);
        if (code.empty() || code.size() > 4)
            return false;
        for (char c : code)
            if (!isDigit(c) && c != '-')
                return false;
        ++pairs;
    }
    return pairs >= 2;
}

bool xbmRule(std::string_view t) {
    std::string_view head = t.substr(0, 1024);
    std::size_t w = head.find("_width ");
    return startsWith(trimLeft(head), "#define ") && w != head.npos && contains(head, "_height ") &&
           contains(head, "_bits[]");
}

bool diffRule(std::string_view t) {
    std::string_view head = t.substr(0, 16 * 1024);
    bool unified = (hasLineStarting(head, "--- ") && hasLineStarting(head, "+++ ") &&
                    hasLineStarting(head, "@@ "));
    bool git = hasLineStarting(head, "diff --git ") && hasLineStarting(head, "index ");
    bool context = hasLineStarting(head, "*** ") && hasLineStarting(head, "--- ") &&
                   hasLineStarting(head, "***************");
    return unified || git || context;
}

// gettext catalogues: "msgid" / "msgstr" pairs. A template has only empty
// translations and an unfilled header.
bool poRule(std::string_view t, Classes& out) {
    std::string_view head = t.substr(0, 32 * 1024);
    if (!hasLineStarting(head, "msgid ") || !hasLineStarting(head, "msgstr "))
        return false;
    // a template keeps the header's placeholders for the translator to fill
    bool placeholder =
        contains(head, "PO-Revision-Date: YEAR-") || contains(head, "Last-Translator: FULL NAME") ||
        contains(head, "Language-Team: LANGUAGE <") || contains(head, "\"Language: \\n\"");
    std::size_t filled = 0, entries = 0;
    for (std::size_t p = head.find("msgstr"); p != head.npos; p = head.find("msgstr", p + 6)) {
        if (p > 0 && head[p - 1] != '\n')
            continue;
        ++entries;
        std::string_view l = lineAt(head, p);
        std::string_view next = lineAt(head, p + l.size() + 1);
        std::string_view value = l.substr(l.find('"') == l.npos ? l.size() : l.find('"'));
        if (trim(value) != "\"\"" || startsWith(trimLeft(next), "\"")) {
            if (entries > 1) // the header's msgstr is always filled
                ++filled;
        }
    }
    // a catalogue made for one language names it in the header
    bool forLanguage = false;
    std::size_t lang = head.find("\"Language: ");
    if (lang != head.npos) {
        std::string_view value = head.substr(lang + 11, 16);
        forLanguage = !value.empty() && value[0] != '\\' && value[0] != '"' && !isBlank(value[0]);
    }
    bool pot = placeholder && filled == 0 && !forLanguage;
    out.push_back({pot ? "pot" : "po", 92});
    return true;
}

bool ldifRule(const TextLines& lines) {
    auto m = lines.meaningful("#");
    if (m.empty())
        return false;
    std::size_t i = 0;
    if (startsWith(m[0], "version:"))
        ++i;
    if (i >= m.size() || !(startsWith(m[i], "dn:") || startsWith(m[i], "dn::")))
        return false;
    std::size_t attrs = 0;
    for (std::size_t k = i + 1; k < m.size() && k < i + 30; ++k)
        attrs += isHeaderName(m[k]) || m[k][0] == ' ';
    return attrs >= 2;
}

// "name = value" with a plain name (letters, digits, . _ - and blanks).
bool isIniKey(std::string_view t) {
    std::size_t eq = t.find('=');
    if (eq == t.npos || eq == 0)
        return false;
    for (std::size_t i = 0; i < eq; ++i) {
        char c = t[i];
        if (!(isIdentChar(c) || c == '.' || c == '-' || c == ' ' || c == '\t' || c == '[' ||
              c == ']' || c == '@' || c == '/' || c == ':'))
            return false;
    }
    return true;
}

// [Section] headers followed by key=value lines; the section names tell
// desktop entries and systemd units apart.
bool iniRule(const TextLines& lines, Classes& out) {
    auto m = lines.meaningful(";#");
    // settings left at their defaults are often shown commented out: "#Key=value"
    std::size_t commented = 0;
    for (std::string_view l : lines.all())
        commented += (startsWith(l, "#") || startsWith(l, ";")) && l.size() > 1 && isAlpha(l[1]) &&
                     isIniKey(l.substr(1));
    if (m.size() < 2 && commented < 2)
        return false;
    if (m.empty())
        return false;
    // a section header first, or settings before the first section
    std::string_view first = trim(m[0]);
    bool opensWithSection = first.size() >= 3 && first[0] == '[' && first.back() == ']';
    if (!opensWithSection && !isIniKey(first))
        return false;
    std::size_t keys = 0, bad = 0, sections = 0;
    bool desktop = false, unit = false;
    for (std::string_view l : m) {
        std::string_view t = trim(l);
        if (t[0] == '[' && t.back() == ']') {
            if (t.find_first_of("$\"=(){}") != t.npos || contains(t, "..."))
                return false; // a shell test or code, not a section name
            ++sections;
            desktop |= t == "[Desktop Entry]";
            unit |= t == "[Unit]" || t == "[Service]" || t == "[Install]" || t == "[Socket]" ||
                    t == "[Timer]" || t == "[Mount]" || t == "[Path]";
            continue;
        }
        if (isIniKey(t))
            ++keys;
        else if ((l[0] != ' ' && l[0] != '\t') || t.back() == ';' || t.back() == '{' ||
                 t.back() == '}' || t.back() == ')')
            ++bad; // not a continuation of a value: code
    }
    keys += commented;
    if (sections == 0) {
        // Settings without sections: "key = value" with blanks around the
        // sign or a name no shell variable could have, so that a script of
        // assignments stays a script.
        // Values that are literals of a programming language (quoted
        // strings, lists, calls) make it a script of constants instead.
        std::size_t iniStyle = 0, literals = 0;
        for (std::string_view l : m) {
            std::string_view t = trim(l);
            std::size_t eq = t.find('=');
            if (eq == t.npos || !isIniKey(t))
                continue;
            std::string_view name = trim(t.substr(0, eq));
            std::string_view value = trim(t.substr(eq + 1));
            iniStyle += (eq > 0 && isBlank(t[eq - 1])) || name.find_first_of(".-") != name.npos;
            literals += !value.empty() && (value.find_first_of("\"'[{(") == 0 ||
                                           value.back() == ',' || value.back() == ')');
        }
        if (bad > 0 || keys < 4 || iniStyle * 2 < keys || literals * 2 > keys)
            return false;
        out.push_back({"ini", 55});
        return true;
    }
    if (keys == 0 || bad * 3 > keys || (!opensWithSection && keys < 3))
        return false;
    if (desktop)
        out.push_back({"desktop", 92});
    else if (unit)
        out.push_back({"systemd-unit", 90});
    out.push_back({"ini", 55});
    return true;
}

bool pemRule(std::string_view head, Classes& out) {
    std::size_t p = head.find("-----BEGIN ");
    if (p == head.npos || (p > 0 && head[p - 1] != '\n'))
        return false;
    std::string_view l = lineAt(head, p);
    if (!contains(l.substr(11), "-----"))
        return false;
    if (startsWith(l, "-----BEGIN PGP"))
        out.push_back({"pgp", 92});
    else if (contains(l, "PRIVATE KEY") || contains(l, "PARAMETERS"))
        out.push_back({"pem-key", 92});
    else if (contains(l, "CERTIFICATE") || contains(l, "X509 CRL"))
        out.push_back({"pem-cert", 92});
    else
        out.push_back({"pem", 85});
    return true;
}

// A manual page in troff: requests and comments from the first line, a title
// (.TH, or .Dd and .Dt for mdoc) and a section heading after it. Macro
// definitions may come before the title, as pod2man writes them.
bool manPageRule(const std::vector<std::string_view>& all) {
    std::size_t i = 0;
    while (i < all.size() && trim(all[i]).empty())
        ++i;
    if (i == all.size() || (all[i][0] != '.' && all[i][0] != '\''))
        return false;
    bool title = false, dd = false;
    for (; i < all.size(); ++i) {
        std::string_view l = all[i];
        if (startsWith(l, ".TH ") || (dd && startsWith(l, ".Dt ")))
            title = true;
        else if (startsWith(l, ".Dd"))
            dd = true;
        else if (title && (startsWith(l, ".SH") || startsWith(l, ".Sh ")))
            return true;
    }
    return false;
}

} // namespace

bool signatureRules(std::string_view text, const TextLines& lines, Classes& out) {
    std::string_view lead = trimLeft(text);
    std::string_view head = text.substr(0, 4096);
    const auto& all = lines.all();
    auto first = [&](std::string_view p) { return startsWith(lead, p); };
    auto add = [&](const char* cls, unsigned conf) {
        out.push_back({cls, conf});
        return true;
    };

    if (first("%!PS-AdobeFont") || first("%!FontType1"))
        return add("pfa", 95);
    if (first("StartFontMetrics"))
        return add("afm", 95);
    if (first("STARTFONT "))
        return add("bdf", 95);
    if (first("GIMP Palette"))
        return add("gpl", 95);
    if (first("GIMP Gradient"))
        return add("ggr", 95);
    if (first("#FIG "))
        return add("fig", 95);
    if (first("/* XPM */") || first("! XPM2"))
        return add("xpm", 95);
    if (first("#VRML"))
        return add("vrml", 95);
    if (first("#Inventor"))
        return add("iv", 90);
    if (first("ply") && (contains(head, "\nformat ascii") || contains(head, "\nformat binary")) &&
        contains(head, "end_header"))
        return add("ply", 95);
    if (first("solid") && contains(text.substr(0, 8192), "facet normal") &&
        contains(text.substr(0, 8192), "vertex"))
        return add("stl", 92);
    if (first("BEGIN:VCARD"))
        return add("vcard", 95);
    if (first("BEGIN:VCALENDAR"))
        return add("icalendar", 95);
    if (first("[Desktop Entry]"))
        return add("desktop", 92);
    if (pemRule(head, out))
        return true;
    if (!all.empty() && isIntelHexLine(all[0])) {
        std::size_t ok = 0, n = 0;
        for (std::string_view l : all) {
            if (trim(l).empty())
                continue;
            ++n;
            ok += isIntelHexLine(trim(l));
        }
        if (ok == n)
            return add("ihex", 95);
    }
    if (manPageRule(all))
        return add("troff-man", 90);
    if (diffRule(text))
        return add("diff", 90);
    // mbox: messages each opening with a "From " line, then mail headers
    if (first("From ") && all.size() > 1 && looksLikeMailHeaders(all, 1))
        return add("mbox", 92);
    if (!all.empty() && looksLikeMailHeaders(all, 0))
        return add("eml", 88);
    if (poRule(text, out))
        return true;
    if (ldifRule(lines))
        return add("ldif", 92);
    if (dxfRule(all))
        return add("dxf", 92);
    if (xbmRule(text))
        return add("xbm", 92);
    if (objRule(lines))
        return add("obj", 85);
    if (iniRule(lines, out))
        return true;
    return false;
}

} // namespace quarvex::text
