// The definitions quarvex-id matches against: one or more packages (the
// shipped defs.qpk unless others are named) and the definitions a user keeps
// in their own folder, $XDG_DATA_HOME/quarvex/defs (default
// ~/.local/share/quarvex/defs). That folder holds *.qdef sources, compiled on
// each start, or the package user.qpk that `quarvex-defs build --user` makes
// of them, used while it is newer than every source and the folder itself.
#pragma once

#include "engine/Package.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarvex::tools {

inline constexpr const char* kUserPackageName = "user.qpk";

// The per-user folder, or empty when neither XDG_DATA_HOME nor HOME is set.
std::filesystem::path userDefinitionsFolder();

struct DefinitionSet {
    Package package;                   // every definition, the user's last
    std::size_t userDefinitions = 0;   // how many came from the user's folder
    std::vector<std::string> warnings; // user sources that were left out, and why
    std::string error;                 // a package that could not be loaded
};

// Loads each package in order (the first text model found is used), then the
// user's definitions from userFolder when it is not empty. A package that
// cannot be loaded sets error; faulty user sources only add warnings.
DefinitionSet loadDefinitions(const std::vector<std::string>& packages,
                              const std::filesystem::path& userFolder);

} // namespace quarvex::tools
