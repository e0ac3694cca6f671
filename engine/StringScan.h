// The `has` patterns of the surviving definitions, found in one pass over
// each block of bytes. A survivor that a found `not has` rules out needs
// nothing more, and a pass ends once every pattern a live survivor uses has
// been found.
#pragma once

#include "engine/Definition.h"
#include "engine/MatchIndex.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quarvex {

class StringScan {
public:
    StringScan(const MatchIndex& index, const std::vector<Definition>& definitions,
               std::span<const std::uint32_t> survivors);

    void scan(std::span<const std::uint8_t> data);
    // Whether some pattern a live survivor uses is still to be found.
    bool missing() const { return missing_ > 0; }
    // found[p]: pattern p (an index into the index's hasPatterns) occurred.
    const std::vector<std::uint8_t>& found() const { return found_; }

private:
    template <typename F> void forEachHas(std::uint32_t d, F&& f) const;
    void mark(std::uint32_t p);
    void ruleOutBy(std::uint32_t p);

    const MatchIndex& ix_;
    const std::vector<Definition>& defs_;
    std::span<const std::uint32_t> survivors_;
    std::vector<std::uint16_t> users_; // live survivors using each pattern
    std::vector<std::uint8_t> found_;
    std::vector<std::uint8_t> ruledOut_;
    std::size_t missing_ = 0;
};

} // namespace quarvex
