/*
 * Hands out the inputs one at a time, drawing lazily from four sources in a fixed priority: an
 * active folder walk, then the remaining FILE arguments, then the names of the current list, then
 * the next list to open. next() loops until one of these yields an item or all are used up.
 * fromName may start a walk instead of returning an item, and the loop then drains that walk
 * before it touches any further argument or name. A folder or list that cannot be read comes back
 * as an item carrying an error rather than ending the sequence.
 */
#include "tools/InputSource.h"

#include "tools/IdOutput.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quarvex::tools {

InputSource::InputSource(InputOptions options) : o_(std::move(options)) {}

// The NameList reads from listFile_, so it is destroyed before the stream is closed; standard
// input is never closed.
InputSource::~InputSource() {
    names_.reset();
    if (listFile_ && listFile_ != stdin)
        std::fclose(listFile_);
}

// A name to identify, or the first file of the folder it names under -r.
std::optional<InputItem> InputSource::fromName(const std::string& name) {
    struct stat st;
    if (o_.recurse && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        walk_.emplace(name);
        return std::nullopt;
    }
    return InputItem{name, false, {}};
}

std::string InputSource::openNextList() {
    names_.reset();
    if (listFile_ && listFile_ != stdin)
        std::fclose(listFile_);
    // list_ advances before the open, so a failed list is reported as lists[list_ - 1], and the
    // next call moves on to the following list.
    const std::string& label = o_.lists[list_++];
    listFile_ = label == "-" ? stdin : std::fopen(label.c_str(), "rb");
    if (!listFile_)
        return escapeName(label) + ": cannot read the list: " + std::strerror(errno);
    names_ = std::make_unique<NameList>(listFile_, escapeName(label), o_.nulSeparated);
    return {};
}

std::optional<InputItem> InputSource::next() {
    while (true) {
        if (walk_) {
            if (auto e = walk_->next()) {
                if (e->error.empty())
                    return InputItem{e->path, false, {}};
                return InputItem{e->path, false,
                                 escapeName(e->path) + ": cannot read the folder: " + e->error};
            }
            walk_.reset();
        }
        if (file_ < o_.files.size()) {
            const std::string& f = o_.files[file_++];
            if (f == "-")
                return InputItem{f, true, {}};
            if (auto item = fromName(f))
                return item;
            continue;
        }
        if (names_) {
            if (auto e = names_->next()) {
                if (!e->error.empty())
                    return InputItem{e->name, false, e->error};
                if (auto item = fromName(e->name))
                    return item;
                continue;
            }
        }
        if (list_ >= o_.lists.size())
            return std::nullopt;
        if (std::string err = openNextList(); !err.empty())
            return InputItem{o_.lists[list_ - 1], false, err};
    }
}

} // namespace quarvex::tools
