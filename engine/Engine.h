// The identification engine: a loaded package and its matcher. Immutable
// once built, so one Engine serves any number of threads at once.
#pragma once

#include "engine/FileSample.h"
#include "engine/Matcher.h"
#include "engine/Package.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quarvex {

struct Candidate {
    std::string type;
    std::string ext;
    std::string mime;
    std::uint64_t points = 0;
};

struct Identification {
    bool ok = false; // false: the file could not be examined (see error)
    std::string error;
    std::vector<Candidate> candidates; // best first
};

class Engine {
public:
    explicit Engine(Package package);
    static std::shared_ptr<const Engine> fromFile(const std::filesystem::path& packagePath,
                                                  std::string* error = nullptr);

    const Package& package() const { return package_; }
    std::size_t definitionCount() const { return package_.definitions.size(); }

    // Special files (folders, FIFOs, devices, sockets) are never read: they
    // get one candidate naming their kind. An empty file has no candidates.
    Identification identifyFile(const std::string& path) const;
    std::vector<Candidate> identify(const FileSample& sample) const;

private:
    Package package_;
    Matcher matcher_;
};

} // namespace quarvex
