// The sample of the data on an open descriptor (standard input), holding only
// what the engine looks at: the first block, the last few KiB and a large ZIP
// archive's central directory. A regular file is read at those places only;
// a pipe or socket is read through to its end (so the end of the data is
// known) while just a bounded window of its latest bytes is kept; a device
// gives its first block only.
#pragma once

#include "engine/FileSample.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarvex::tools {

// How much of the latest bytes of a pipe is kept for the ZIP directory
// search; a directory that starts further before the end is not seen.
inline constexpr std::size_t kStreamWindow = 1024 * 1024;

bool readStreamSample(int fd, FileSample& out, std::string& error);

// Reads up to want bytes, fewer only at the end of the data; false with errno
// set on a read error.
bool readSome(int fd, std::uint8_t* to, std::size_t want, std::size_t& got);

} // namespace quarvex::tools
