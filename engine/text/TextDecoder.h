// Decides whether a block of bytes is text, in which encoding, and gives the
// text as UTF-8 (ASCII-compatible) for the format rules and the model.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvex::text {

enum class Encoding { Ascii, Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom, Utf16Le, Utf16Be, EightBit };

struct DecodedText {
    Encoding encoding = Encoding::Ascii;
    std::string_view text; // points into the head block or into storage
    std::string storage;   // holds the transcoded text for UTF-16
};

// Returns false for binary data (NULs outside a UTF-16 pattern, control
// bytes, malformed sequences). `out` must stay where it is while `text` is used.
bool decodeText(std::span<const unsigned char> head, DecodedText& out);

const char* encodingClass(Encoding e);

} // namespace quarvex::text
