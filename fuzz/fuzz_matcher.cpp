// Identifies arbitrary content with the project's real definitions.
#include "engine/Engine.h"
#include "engine/SourceParser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::unique_ptr<quarvex::Engine> engine;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quarvex::Package p = quarvex::Package::loadFile(QUARVEX_FUZZ_PACKAGE);
    if (p.definitions.empty()) {
        // No built package: compile the sources, keeping the definitions that parse.
        quarvex::SourceParser parser;
        parser.parseFolder(QUARVEX_DEFS_SRC);
        for (const auto& sd : parser.definitions())
            p.definitions.push_back(sd.def);
        p = quarvex::Package::load(p.serialize());
    }
    if (p.definitions.empty()) {
        std::fprintf(stderr, "fuzz_matcher: no definitions\n");
        std::abort();
    }
    std::fprintf(stderr, "fuzz_matcher: %zu definitions\n", p.definitions.size());
    engine = std::make_unique<quarvex::Engine>(std::move(p));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quarvex::FileSample s =
        quarvex::FileSample::fromBytes(std::vector<std::uint8_t>(data, data + size));
    engine->identify(s);
    // The same bytes as the tail of a larger file: end patterns and the
    // central-directory scan see them where they would in a real file.
    if (size > 0) {
        s.size = s.head.size() + 1000000;
        engine->identify(s);
    }
    return 0;
}
