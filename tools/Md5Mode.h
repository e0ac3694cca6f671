// quarvex-id --md5: the MD5 of each file, printed the way md5sum prints it, so
// that `md5sum -c` can check the output.
#pragma once

#include "tools/InputSource.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace quarvex::tools {

// "<hex>  <name>\n"; a name holding a backslash, line feed or carriage return
// is escaped and the line starts with a backslash, as md5sum does.
std::string md5sumLine(const std::string& hex, const std::string& path);

// Digests each input in order ("-": the data on standard input), writing one
// line per file to out and a message per failure to err. Returns 0 when every
// file was digested and written, else 1; stops at the first write error.
int runMd5Mode(const std::function<std::optional<InputItem>()>& next, std::FILE* out,
               std::FILE* err);

} // namespace quarvex::tools
