// The list of files quarvex-id works through: arguments, folders walked with
// -r, or paths read from standard input.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace quarvex::tools {

// Paths from a stream, one per line (CR LF accepted, empty lines skipped).
std::vector<std::string> readPathList(std::istream& in);

// With recurse, each folder is replaced by the files below it (sorted, not
// following links to folders); other paths are kept as given.
std::vector<std::string> expandPaths(const std::vector<std::string>& paths, bool recurse);

} // namespace quarvex::tools
