// Identifies a list of files on several threads and hands each result to a
// callback in the list's order, as soon as it and all before it are done.
#pragma once

#include "engine/Engine.h"

#include <functional>
#include <string>
#include <vector>

namespace quarvex::tools {

void identifyInOrder(const Engine& engine, const std::vector<std::string>& paths, unsigned threads,
                     const std::function<void(std::size_t, const Identification&)>& report);

} // namespace quarvex::tools
