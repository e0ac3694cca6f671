/*
 * Builds the path list: readPathList strips a trailing CR and drops empty lines, and expandPaths
 * replaces each folder with the sorted files below it when recursing.
 */
#include "tools/FileList.h"

#include <algorithm>
#include <filesystem>

namespace quarvex::tools {

std::vector<std::string> readPathList(std::istream& in) {
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}

std::vector<std::string> expandPaths(const std::vector<std::string>& paths, bool recurse) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const auto& p : paths) {
        std::error_code ec;
        // Non-folders, and paths whose type cannot be read, pass through as given.
        if (!recurse || !fs::is_directory(p, ec)) {
            out.push_back(p);
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec),
            end;
        if (ec) {
            out.push_back(p); // reported as unreadable when identified
            continue;
        }
        // An error during the walk ends it; the files found so far are still kept.
        for (; it != end; it.increment(ec)) {
            if (ec)
                break;
            std::error_code ec2;
            // is_directory follows links, so a link to a folder is left out as well as real
            // folders.
            if (!it->is_directory(ec2))
                found.push_back(it->path().string());
        }
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

} // namespace quarvex::tools
