/*
 * Decides whether the head of a text is JSON by running a recursive validating scanner over it,
 * then names a JSON vocabulary from the keys of the top-level object. jsonRules requires the
 * trimmed text to open with a brace or bracket and calls JsonScanner::value(0). value hands off to
 * object, array, string, number or literal, and all of them move one shared cursor. Reaching the
 * end of input inside a value sets the truncated flag through cut() and unwinds as success, so a
 * file cut by the head block still passes. While it scans, object records the depth-0 keys and the
 * raw text of a top-level "type" value, which jsonRules reads afterwards to choose a specific
 * class ahead of plain "json".
 */
#include "engine/text/FormatRules.h"

#include <string>

namespace quarvex::text {
namespace {

// A validating JSON scanner over the head block. Running out of input in the
// middle of a value is fine (the block may cut the file); a syntax error is not.
class JsonScanner {
public:
    explicit JsonScanner(std::string_view t) : t_(t) {}

    // Scans one value; false on a syntax error.
    bool value(int depth) {
        // Nesting deeper than 200 counts as a syntax error. This bounds the recursion through
        // object and array on input such as thousands of '['.
        if (depth > 200)
            return false;
        skip();
        // Reaching the end here returns true without calling cut(). The enclosing object or array
        // then meets the same end right away and marks the truncation itself.
        if (eof())
            return true;
        char c = t_[i_];
        if (c == '{')
            return object(depth);
        if (c == '[')
            return array(depth);
        if (c == '"')
            return string(nullptr);
        if (c == '-' || isDigit(c))
            return number();
        // A failed literal leaves the cursor where it was, so the next literal can be tried at the
        // same spot. A literal prefix at the very end, such as "fals", is taken as cut off rather
        // than wrong.
        return literal("true") || literal("false") || literal("null");
    }
    bool eof() const { return i_ >= t_.size(); }
    void skip() {
        while (i_ < t_.size() &&
               (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
            ++i_;
    }
    bool truncated() const { return truncated_; }
    const std::vector<std::string_view>& topKeys() const { return topKeys_; }
    std::string_view topType() const { return topType_; }

private:
    bool object(int depth) {
        ++i_;
        skip();
        if (eof())
            return cut();
        if (t_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            skip();
            if (eof())
                return cut();
            if (t_[i_] != '"')
                return false;
            std::string_view key;
            if (!string(&key))
                return false;
            skip();
            if (eof())
                return cut();
            if (t_[i_] != ':')
                return false;
            ++i_;
            // valueStart lets the raw source of a "type" value be kept, quotes included. For
            // example, "type": "Feature" stores "Feature" with its quotes after trimming, which is
            // why jsonRules compares against quoted strings.
            std::size_t valueStart = i_;
            if (!value(depth + 1))
                return false;
            if (depth == 0) {
                // Only the outermost object's members are recorded, and only when the top value is
                // an object. At most 64 keys are kept, so a key placed after the 64th is missed by
                // hasKey, and a duplicate key is pushed twice.
                if (topKeys_.size() < 64)
                    topKeys_.push_back(key);
                if (key == "type")
                    topType_ = trim(t_.substr(valueStart, i_ - valueStart));
            }
            // Once anything below has hit the end of input, scanning stops and reports success at
            // once.
            if (truncated_)
                return true;
            skip();
            if (eof())
                return cut();
            if (t_[i_] == '}') {
                ++i_;
                return true;
            }
            if (t_[i_] != ',')
                return false;
            ++i_;
        }
    }
    bool array(int depth) {
        ++i_;
        skip();
        if (eof())
            return cut();
        if (t_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            if (!value(depth + 1))
                return false;
            if (truncated_)
                return true;
            skip();
            if (eof())
                return cut();
            if (t_[i_] == ']') {
                ++i_;
                return true;
            }
            if (t_[i_] != ',')
                return false;
            ++i_;
        }
    }
    // The view given back through out is the raw text between the quotes with escapes not decoded.
    // Only the character right after a backslash is checked. A backslash as the very last byte
    // counts as a cut.
    bool string(std::string_view* out) {
        std::size_t start = ++i_;
        while (i_ < t_.size()) {
            char c = t_[i_];
            if (c == '"') {
                if (out)
                    *out = t_.substr(start, i_ - start);
                ++i_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c == '\\') {
                if (i_ + 1 >= t_.size())
                    break;
                char e = t_[i_ + 1];
                if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' &&
                    e != 'r' && e != 't' && e != 'u')
                    return false;
                i_ += 2;
                continue;
            }
            ++i_;
        }
        return cut();
    }
    // This accepts any run of digits, dots, exponent letters and signs after an optional minus,
    // without checking their order. It fails only when nothing follows a lone '-', and reaching
    // the end counts as a cut.
    bool number() {
        std::size_t start = i_;
        if (t_[i_] == '-')
            ++i_;
        while (i_ < t_.size() && (isDigit(t_[i_]) || t_[i_] == '.' || t_[i_] == 'e' ||
                                  t_[i_] == 'E' || t_[i_] == '+' || t_[i_] == '-'))
            ++i_;
        if (i_ >= t_.size())
            return cut();
        return i_ > start + (t_[start] == '-' ? 1 : 0);
    }
    bool literal(std::string_view w) {
        std::string_view r = t_.substr(i_, w.size());
        if (r == w) {
            i_ += w.size();
            return true;
        }
        if (i_ + r.size() == t_.size() && w.substr(0, r.size()) == r) {
            i_ = t_.size();
            return cut();
        }
        return false;
    }
    // This sets the flag and returns true so that every caller unwinds as success. The flag is
    // never cleared.
    bool cut() {
        truncated_ = true;
        return true;
    }

    std::string_view t_;
    std::size_t i_ = 0;
    bool truncated_ = false;
    std::vector<std::string_view> topKeys_;
    std::string_view topType_;
};

bool hasKey(const std::vector<std::string_view>& keys, std::string_view k) {
    for (std::string_view x : keys)
        if (x == k)
            return true;
    return false;
}

} // namespace

bool jsonRules(std::string_view text, Classes& out) {
    std::string_view lead = trimLeft(text);
    if (lead.empty() || (lead[0] != '{' && lead[0] != '['))
        return false;
    JsonScanner s(lead);
    if (!s.value(0))
        return false;
    s.skip();
    if (!s.eof() && !s.truncated()) {
        // JSON Lines: one object per line
        if (lead[0] != '{' || lead.find("}\n{") == lead.npos)
            return false;
    }
    // A lone "[]" or "{}" or a short list of numbers is too little to call JSON.
    if (lead.size() < 4 && s.topKeys().empty())
        return false;
    // The vocabularies are tested in order and the first match wins. For example, a top-level
    // object with "type": "FeatureCollection" yields geojson 90 and then json 60.
    const auto& k = s.topKeys();
    // a notebook's metadata may come after cells too long for the head block
    if (hasKey(k, "cells") && (hasKey(k, "nbformat") || hasKey(k, "metadata") ||
                               contains(lead.substr(0, 4096), "\"cell_type\"")))
        out.push_back({"ipynb", 92});
    else if (hasKey(k, "asset") &&
             (hasKey(k, "meshes") || hasKey(k, "nodes") || hasKey(k, "scenes") ||
              hasKey(k, "buffers") || hasKey(k, "accessors") || k.size() == 1))
        out.push_back({"gltf", 92});
    else if (hasKey(k, "type") &&
             (s.topType() == "\"FeatureCollection\"" || s.topType() == "\"Feature\"" ||
              ((s.topType() == "\"Point\"" || s.topType() == "\"Polygon\"" ||
                s.topType() == "\"LineString\"" || s.topType() == "\"MultiPolygon\"") &&
               hasKey(k, "coordinates"))))
        out.push_back({"geojson", 90});
    else if (hasKey(k, "name") && hasKey(k, "version") &&
             (hasKey(k, "dependencies") || hasKey(k, "devDependencies") || hasKey(k, "scripts") ||
              hasKey(k, "main")))
        out.push_back({"package-json", 85});
    // Every accepted text ends with the generic class, so any specific class found above comes
    // before it.
    out.push_back({"json", 60});
    return true;
}

} // namespace quarvex::text
