// Proposes a definition from sample files of one type: the bytes they share
// at the same offsets at the start and at the end, and the strings they all
// contain in the first block.
#pragma once

#include "engine/FileSample.h"

#include <string>
#include <vector>

namespace quarvex::tools {

// Returns the proposal in the source format, with placeholders for the
// type's name, extension and MIME type. Empty when the samples share
// nothing a definition could rest on.
std::string learnDefinition(const std::vector<FileSample>& samples);

} // namespace quarvex::tools
