/*
 * Splits a stream into names with getdelim, one record per call to next(), reusing one buffer for
 * every record.
 */
#include "tools/NameList.h"

#include "tools/IdOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarvex::tools {

NameList::NameList(std::FILE* in, std::string label, bool nulSeparated)
    : in_(in), label_(std::move(label)), nul_(nulSeparated) {}

NameList::~NameList() {
    std::free(buf_);
}

std::optional<NameList::Entry> NameList::next() {
    while (!done_) {
        // Cleared first so that a stream error which leaves errno unset is reported as EIO; done_
        // makes every later call return nothing.
        errno = 0;
        ssize_t n = ::getdelim(&buf_, &cap_, nul_ ? '\0' : '\n', in_);
        if (n < 0) {
            done_ = true;
            if (std::ferror(in_)) {
                Entry e;
                e.error = label_ + ": cannot read the list: " + std::strerror(errno ? errno : EIO);
                return e;
            }
            break;
        }
        // Counted before the empty check, so the number in messages is the record's position in
        // the list, blank records included.
        ++line_;
        std::string name(buf_, static_cast<std::size_t>(n));
        // The last record may lack its delimiter, so the delimiter is removed only when present;
        // in line mode "a\r\n" ends as "a".
        if (!name.empty() && name.back() == (nul_ ? '\0' : '\n'))
            name.pop_back();
        if (!nul_ && !name.empty() && name.back() == '\r')
            name.pop_back();
        if (name.empty())
            continue;
        Entry e;
        if (!nul_ && name.find('\0') != std::string::npos)
            e.error = label_ + ":" + std::to_string(line_) + ": " + escapeName(name) +
                      ": the name holds a NUL byte (use -0 for NUL-separated lists)";
        e.name = std::move(name);
        return e;
    }
    return std::nullopt;
}

} // namespace quarvex::tools
