/*
 * Walks a tree lazily. enter reads one folder, sorts its entries and pushes them as a Level. next
 * takes entries from the top Level, returning files and entering folders, which makes the walk
 * depth first. An error met while entering is held in pending_ and returned before any further
 * entry.
 */
#include "tools/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quarvex::tools {

FolderWalk::FolderWalk(const std::string& root) {
    // For an unreadable root, the first next() yields the root with its error, and then nothing
    // more.
    if (std::string err = enter(root); !err.empty())
        pending_ = Entry{root, err};
}

std::string FolderWalk::enter(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d)
        return std::strerror(errno);
    Level level;
    // A trailing slash lets entry names be appended directly.
    level.path = path.ends_with('/') ? path : path + "/";
    std::string error;
    while (true) {
        // readdir returns null both at the end and on error; only errno tells them apart.
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e) {
            if (errno)
                error = std::strerror(errno);
            break;
        }
        std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool folder = e->d_type == DT_DIR;
        // When d_type is not filled in, lstat-style fstatat decides without following links.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISDIR(st.st_mode);
        }
        if (!folder && e->d_type != DT_REG && e->d_type != DT_UNKNOWN) {
            // A link to a folder is not walked into, nor identified as one.
            struct stat st;
            // A link whose target is a folder is dropped. Other links, devices and fifos are kept
            // as non-folders.
            if (e->d_type == DT_LNK && ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 &&
                S_ISDIR(st.st_mode))
                continue;
        }
        level.entries.emplace_back(std::string(name), folder);
    }
    ::closedir(d);
    // Pairs sort by name bytes first.
    std::sort(level.entries.begin(), level.entries.end());
    stack_.push_back(std::move(level));
    // Entries read before an error are still pushed and walked, while the error is reported for
    // the folder.
    return error;
}

std::optional<FolderWalk::Entry> FolderWalk::next() {
    while (true) {
        if (pending_) {
            auto e = std::move(pending_);
            pending_.reset();
            return e;
        }
        if (stack_.empty())
            return std::nullopt;
        Level& top = stack_.back();
        // An exhausted Level is popped and its parent resumes.
        if (top.at == top.entries.size()) {
            stack_.pop_back();
            continue;
        }
        auto& [name, folder] = top.entries[top.at++];
        // The path is built before enter, since pushing onto stack_ can move the Level that name
        // refers to.
        std::string path = top.path + name;
        if (!folder)
            return Entry{path, {}};
        // enter pushes the new Level on top, so the next loop turn descends into it first.
        if (std::string err = enter(path); !err.empty())
            pending_ = Entry{path, err};
    }
}

} // namespace quarvex::tools
