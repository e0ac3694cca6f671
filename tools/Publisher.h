// Lays out a package for the online update on any static web server: the
// page that carries the definition count between its markers, and the ZIP
// archive holding defs.qpk.
#pragma once

#include <filesystem>
#include <string>

namespace quarvex::tools {

// Writes outDir/soft-trid-e.html and outDir/download/triddefs.zip. Each file
// is written beside its place and renamed over it. Returns false with error set.
bool publishPackage(const std::filesystem::path& package, const std::filesystem::path& outDir,
                    std::string& error);

} // namespace quarvex::tools
