// Help texts that fit an 80-column terminal and read well through help2man.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::tools {

// Breaks text into lines of at most width characters at spaces.
std::string wrapHelp(std::string_view text, std::size_t width);

} // namespace quarvex::tools
