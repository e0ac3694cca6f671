// The folder of the running executable, with a trailing separator.
#pragma once

#include <string>

namespace quarvex::tools {
std::string programFolder();
}
