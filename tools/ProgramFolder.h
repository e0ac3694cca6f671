// The folder of the running executable, with a trailing separator.
#pragma once

#include <string>

namespace quarvex::tools {
std::string programFolder();

// The definitions package to load when none is named: the program folder's
// defs.qpk, or, when the program folder cannot be written (an install under a
// system prefix), an updated one in $XDG_DATA_HOME/quarvex (by default
// ~/.local/share/quarvex) if there is one there.
std::string defsPackagePath();
} // namespace quarvex::tools
