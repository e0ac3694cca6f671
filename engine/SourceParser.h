// Reads the definition source format (defs/FORMAT.md) into definitions,
// reporting every fault with its file and line.
#pragma once

#include "engine/Definition.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

struct SourceError {
    std::string file;
    int line = 0;
    std::string message;
    std::string toString() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct SourceDefinition {
    Definition def;
    std::string file;
    int line = 0; // the `type` line
};

class SourceParser {
public:
    // Parses one file's text; definitions and errors are appended.
    void parse(std::string_view text, const std::string& fileName);
    bool parseFile(const std::filesystem::path& path);
    // Parses every *.qdef in dir (sorted by name), then checks across files.
    bool parseFolder(const std::filesystem::path& dir);
    // Checks that need all files: type names unique.
    void finish();

    const std::vector<SourceDefinition>& definitions() const { return defs_; }
    const std::vector<SourceError>& errors() const { return errors_; }

private:
    // One `key = value` line of a file.
    struct Line {
        const std::string& file;
        int number;
        std::string_view key;
        std::string_view value;
        std::vector<std::string_view> words; // of the key
    };

    void error(const std::string& file, int line, std::string message);
    bool splitLine(std::string_view raw, Line& line);
    void startDefinition(const Line& line);
    bool headerLine(const Line& line);
    void clauseLine(const Line& line);
    bool clauseKey(const Line& line, Clause& c);
    bool clauseValue(const Line& line, Clause& c);
    void closeDefinition();

    std::vector<SourceDefinition> defs_;
    std::vector<SourceError> errors_;
    bool open_ = false;
    bool hasExt_ = false;
    bool hasMime_ = false;
};

} // namespace quarvex
