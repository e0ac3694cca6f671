// The sample of a file held in memory: the same bytes FileSample::read takes
// from a file on disk, so bytes and file give the same candidates.
#pragma once

#include "engine/FileSample.h"

#include <cstddef>
#include <cstdint>

namespace quarvex::python {

// Copies only what the matcher looks at: the head, the tail and, for a ZIP
// archive whose central directory lies past the head, that directory.
FileSample sampleOfBytes(const std::uint8_t* data, std::size_t size);

} // namespace quarvex::python
