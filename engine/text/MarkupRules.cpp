/*
 * Recognises markup by reading at most the first 16 KiB of a text that opens with '<'. findRoot
 * skips the prolog and reports any DOCTYPE or leading DTD declarations. markupRules then decides
 * in a fixed order: DTD, an HTML doctype, a missing root, then the root element's name and start
 * tag. Those are matched against HTML, flat ODF documents, DocBook, Glade, Qt UI files and the
 * vocabularies table, followed by loose HTML tag counting and finally generic XML. A vocabulary
 * match pushes its specific class followed by "xml".
 */
#include "engine/text/FormatRules.h"
#include "engine/text/MarkerSet.h"

namespace quarvex::text {
namespace {

constexpr std::size_t scanLimit = 16 * 1024;

// Skips blanks, processing instructions, comments and DOCTYPE before the root
// element; returns the offset of the root's '<' or npos. `declarations` is set
// when DTD markup (<!ELEMENT...) comes first.
std::size_t findRoot(std::string_view t, bool& declarations, std::string_view& doctype) {
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && isBlank(t[i]))
            ++i;
        // Any text other than markup before the root, such as stray characters, ends the search
        // with npos.
        if (i >= t.size() || t[i] != '<')
            return t.npos;
        std::string_view r = t.substr(i);
        if (startsWith(r, "<?")) {
            std::size_t e = t.find("?>", i);
            // An unterminated processing instruction or comment also gives npos.
            if (e == t.npos)
                return t.npos;
            i = e + 2;
        } else if (startsWith(r, "<!--")) {
            std::size_t e = t.find("-->", i + 4);
            if (e == t.npos)
                return t.npos;
            i = e + 3;
        } else if (startsWithNoCase(r, "<!DOCTYPE")) {
            // the internal subset may hold '>' characters
            std::size_t j = i + 9;
            int depth = 0;
            // Bracket depth keeps a '>' inside the internal subset from ending the DOCTYPE. If no
            // closing '>' is found, i moves past the end and the loop returns npos.
            while (j < t.size() && (t[j] != '>' || depth > 0)) {
                depth += t[j] == '[' ? 1 : t[j] == ']' ? -1 : 0;
                ++j;
            }
            // doctype spans from "<!DOCTYPE" up to the closing '>', which is left out. A later
            // DOCTYPE replaces an earlier one.
            doctype = t.substr(i, j - i);
            i = j + 1;
        } else if (startsWith(r, "<!ELEMENT") || startsWith(r, "<!ENTITY") ||
                   startsWith(r, "<!ATTLIST") || startsWith(r, "<!NOTATION") ||
                   startsWith(r, "<![")) {
            declarations = true;
            return t.npos;
        } else {
            // Any other tag, including a closing tag or another "<!" form, is taken as the root.
            return i;
        }
    }
    return t.npos;
}

// root matches either the full name or the local part after a prefix. For example, "svg" matches
// "svg:svg" because the character before the last three is ':'.
struct Vocabulary {
    std::string_view root;       // local or prefixed root name; empty: any
    std::string_view namespace_; // text that must occur in the root tag; empty: none
    const char* cls;
};

// Root elements and namespaces of XML vocabularies, checked in order.
constexpr Vocabulary vocabularies[] = {
    {"", "http://www.w3.org/1999/XSL/Transform", "xslt"},
    {"xsl:stylesheet", "", "xslt"},
    {"xsl:transform", "", "xslt"},
    {"svg", "", "svg"},
    {"", "http://www.w3.org/2000/svg\"", "svg"},
    {"kml", "", "kml"},
    {"FictionBook", "", "fb2"},
    {"dia:diagram", "", "dia"},
    {"gpx", "", "gpx"},
    {"rss", "", "rss"},
    {"feed", "http://www.w3.org/2005/Atom", "atom"},
    {"xliff", "", "xliff"},
    {"TS", "", "qt-ts"},
    {"glade-interface", "", "glade"},
    {"plist", "", "plist"},
    {"xs:schema", "", "xsd"},
    {"xsd:schema", "", "xsd"},
    {"html", "", "xhtml"},
};

// The element name at t[0] == '<'.
std::string_view elementName(std::string_view t) {
    // The name stops at a blank, '>' or '/', so "<br/>" gives "br".
    std::size_t j = 1;
    while (j < t.size() && !isBlank(t[j]) && t[j] != '>' && t[j] != '/')
        ++j;
    return t.substr(1, j - 1);
}

bool looksLikeHtml(std::string_view t) {
    static constexpr std::string_view tags[] = {"<html",   "<head", "<body",  "<title",  "<div",
                                                "<table",  "<p>",   "<meta ", "<script", "<br>",
                                                "<a href", "<h1",   "<h2",    "<ul>",    "<style"};
    static const MarkerSet tagMarkers(tags, /*ignoreCase=*/true);
    // This needs at least two different tags from the list anywhere in the block, in any case.
    return tagMarkers.countIn(t) >= 2;
}

const char* odfClass(std::string_view rootTag) {
    if (contains(rootTag, "opendocument.text"))
        return "fodt";
    if (contains(rootTag, "opendocument.spreadsheet"))
        return "fods";
    if (contains(rootTag, "opendocument.presentation"))
        return "fodp";
    if (contains(rootTag, "opendocument.graphics"))
        return "fodg";
    // A document root whose tag names none of the four kinds falls back to a text document.
    return "fodt";
}

} // namespace

bool markupRules(std::string_view text, Classes& out) {
    std::string_view t = text.substr(0, scanLimit);
    std::string_view lead = trimLeft(t);
    if (lead.empty() || lead[0] != '<')
        return false;
    bool declarations = false;
    std::string_view doctype;
    std::size_t root = findRoot(t, declarations, doctype);
    if (declarations) {
        out.push_back({"dtd", 90});
        return true;
    }
    if (startsWithNoCase(doctype, "<!DOCTYPE html")) {
        // The xhtml class is added ahead of html only with an XML declaration or an XHTML doctype.
        // The html class is always pushed.
        if (startsWith(lead, "<?xml") || contains(doctype, "XHTML"))
            out.push_back({"xhtml", 88});
        out.push_back({"html", 85});
        return true;
    }
    if (root == t.npos) {
        // A document whose root lies beyond the scanned block, or an HTML
        // fragment starting with a comment.
        if (startsWith(lead, "<?xml")) {
            out.push_back({"xml", 60});
            return true;
        }
        return false;
    }
    std::string_view rest = t.substr(root);
    std::string_view name = elementName(rest);
    std::size_t tagEnd = rest.find('>');
    // The tag runs from the root's '<' to its first '>', or to the end of the block when the tag
    // is cut off.
    std::string_view tag = rest.substr(0, tagEnd == rest.npos ? rest.size() : tagEnd);
    bool declared = startsWith(lead, "<?xml");

    // An html root with an XML declaration or an xmlns attribute does not stop here. It reaches
    // the table's last entry and becomes xhtml.
    if (startsWithNoCase(name, "html") && !declared && !contains(tag, "xmlns")) {
        out.push_back({"html", 85});
        return true;
    }
    if (name == "office:document") {
        out.push_back({odfClass(tag), 92});
        out.push_back({"xml", 60});
        return true;
    }
    // The root name alone is not enough; the doctype or the start tag must also name DocBook.
    if ((name == "book" || name == "article" || name == "chapter" || name == "refentry" ||
         name == "section") &&
        (contains(doctype, "DocBook") || contains(tag, "docbook.org"))) {
        out.push_back({"docbook", 88});
        out.push_back({"xml", 60});
        return true;
    }
    if (name == "interface" && contains(rest.substr(0, 4096), "class=\"Gtk")) {
        out.push_back({"glade", 88});
        out.push_back({"xml", 60});
        return true;
    }
    if (name == "ui" && contains(tag, "version=") && contains(rest.substr(0, 4096), "<widget")) {
        out.push_back({"qt-ui", 88});
        out.push_back({"xml", 60});
        return true;
    }
    // The table entries are tried in order, and the first entry whose root and namespace text both
    // match wins.
    for (const Vocabulary& v : vocabularies) {
        bool rootOk =
            v.root.empty() || name == v.root ||
            (name.size() > v.root.size() && name[name.size() - v.root.size() - 1] == ':' &&
             name.substr(name.size() - v.root.size()) == v.root);
        if (rootOk && (v.namespace_.empty() || contains(tag, v.namespace_))) {
            out.push_back({v.cls, 90});
            out.push_back({"xml", 60});
            return true;
        }
    }
    // Loose tag counting applies only without an XML declaration, so declared XML that uses
    // HTML-like tags stays XML.
    if (!declared && looksLikeHtml(t)) {
        out.push_back({"html", 75});
        return true;
    }
    // An XML element needs a closing tag or an empty-element tag somewhere.
    if (declared || contains(t, "</") || contains(t, "/>")) {
        out.push_back({"xml", 60});
        return true;
    }
    return false;
}

} // namespace quarvex::text
