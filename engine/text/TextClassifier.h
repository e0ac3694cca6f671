// Text classifier: tells encodings and common text formats apart where no
// magic bytes exist. The matcher hands it the same block it reads for the
// definitions; `text = CLASS` lines in definitions depend on its answers.
#pragma once

#include "engine/text/TokenModel.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvex::text {

struct TextClass {
    std::string name;
    unsigned confidence; // 0..100
};

// Classes (each has a `text = CLASS` definition in defs/src/text-*.qdef):
//   encodings: ascii utf8 utf8-bom utf16le-bom utf16be-bom utf16le utf16be text8
//   markup:    xml xslt xhtml html svg kml dtd fb2 fodt fods fodp fodg dia gpx rss atom
//              xliff qt-ts glade qt-ui docbook plist xsd
//   data:      json ipynb gltf geojson package-json yaml ini desktop systemd-unit csv tsv
//              eml mbox vcard icalendar ldif po pot diff pem-cert pem-key pem pgp ihex
//   graphics:  obj ply stl dxf vrml iv fig xpm xbm gpl ggr afm bdf pfa
//   documents: markdown rst tex sty cls
//   sources:   c c-header cpp java javascript typescript python perl perl-module ruby go
//              rust php lua tcl elisp lisp scheme erlang r shell awk asm sql css scss less
//              makefile cmake batch
// Confidence ranks them: encodings stay below 10 (under any magic-byte
// evidence), generic families such as xml or json about 60, specific formats
// 85-95, the model's languages 50-85 by its probability.
//
// head: the first bytes of the file (the same block the matcher reads);
// fileSize: total size; model: the language model of the package (may be
// empty). Returns the classes that hold for this content, e.g.
// {"utf8",90},{"python",80}; empty for binary data.
std::vector<TextClass> classify(std::span<const unsigned char> head, std::uint64_t fileSize,
                                const TokenModel& model);

} // namespace quarvex::text
