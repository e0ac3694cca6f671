// The files quarvex-id works through, one at a time: the FILE arguments (with
// -r, folders replaced by the files below them), then the names in each list
// given with -f. "-" as a FILE stands for the data on standard input.
#pragma once

#include "tools/FolderWalk.h"
#include "tools/NameList.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarvex::tools {

struct InputItem {
    std::string path;           // as given, "-" for standard input
    bool standardInput = false; // identify the data on standard input
    // Not empty when there is nothing to identify: a folder or list that
    // could not be read, a listed name holding a NUL byte. The text is the
    // whole message, naming what failed.
    std::string error;
};

struct InputOptions {
    std::vector<std::string> files;
    std::vector<std::string> lists; // "-" reads the list from standard input
    bool recurse = false;
    bool nulSeparated = false;
};

class InputSource {
public:
    explicit InputSource(InputOptions options);
    ~InputSource();
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    std::optional<InputItem> next();

private:
    std::optional<InputItem> fromName(const std::string& name);
    // Opens the next list; returns the error text when it cannot be read.
    std::string openNextList();

    InputOptions o_;
    std::size_t file_ = 0;
    std::size_t list_ = 0;
    std::optional<FolderWalk> walk_;
    std::FILE* listFile_ = nullptr;
    std::unique_ptr<NameList> names_;
};

} // namespace quarvex::tools
