// Reads a list of file names as find(1) writes them: one a line (CR LF
// accepted) or, NUL-separated, as -print0 writes them. Empty names are
// skipped. Names are read one at a time, so a list of any length costs the
// memory of one name.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace quarvex::tools {

class NameList {
public:
    // `label` names the list in messages ("-" for standard input).
    NameList(std::FILE* in, std::string label, bool nulSeparated);
    ~NameList();
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    struct Entry {
        std::string name;
        // Not empty when the entry is no usable name: a line holding a NUL
        // byte (never cut short to a different name) or a read error.
        std::string error;
    };
    std::optional<Entry> next();

private:
    std::FILE* in_;
    std::string label_;
    bool nul_;
    unsigned long long line_ = 0;
    bool done_ = false;
    char* buf_ = nullptr; // getdelim's buffer, reused for every name
    std::size_t cap_ = 0;
};

} // namespace quarvex::tools
