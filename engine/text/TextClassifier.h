// Text classifier: tells encodings and common text formats apart where no
// magic bytes exist. The matcher hands it the same block it reads for the
// definitions; `text = CLASS` lines in definitions depend on its answers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvex::text {

struct TextClass {
    std::string name;
    unsigned confidence; // 0..100
};

// head: the first bytes of the file (the same block the matcher reads);
// fileSize: total size; model: the optional blob the package carries (may be
// empty). Returns the classes that hold for this content, e.g.
// {"utf8",90},{"python",80}; empty for binary data.
std::vector<TextClass> classify(std::span<const unsigned char> head, std::uint64_t fileSize,
                                std::span<const unsigned char> model);

} // namespace quarvex::text
