// Walks a folder tree depth first, each folder's entries in byte order of
// their names, yielding the files below it one at a time. Links to folders
// are not followed. Only the folders on the current path are held, so a large
// tree costs the memory of its largest folder, not of all its files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarvex::tools {

class FolderWalk {
public:
    explicit FolderWalk(const std::string& root);

    struct Entry {
        std::string path;
        // Not empty for a folder that could not be read (or read whole);
        // path is then that folder.
        std::string error;
    };
    std::optional<Entry> next();

private:
    struct Level {
        std::string path;
        std::vector<std::pair<std::string, bool>> entries; // name, is a folder
        std::size_t at = 0;
    };
    // Reads a folder's entries; returns the error text on failure.
    std::string enter(const std::string& path);

    std::vector<Level> stack_;
    std::optional<Entry> pending_; // an error met on entering, reported next
};

} // namespace quarvex::tools
