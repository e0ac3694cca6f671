// quarvex-id --md5: the MD5 of each file, printed the way md5sum prints it, so
// that `md5sum -c` can check the output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quarvex::tools {

// "<hex>  <name>\n"; a name holding a backslash, line feed or carriage return
// is escaped and the line starts with a backslash, as md5sum does.
std::string md5sumLine(const std::string& hex, const std::string& path);

// Digests each file in order, writing one line per file to out and a message
// per failure to err. Returns 0 when every file was digested, else 1.
int runMd5Mode(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err);

} // namespace quarvex::tools
