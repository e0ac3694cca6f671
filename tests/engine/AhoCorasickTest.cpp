/*
 * Checks the multi-key matcher against a brute-force search that compares bytes with ASCII letters
 * folded to lowercase, so the expectations treat matches as case-insensitive. It also checks that
 * a scan halts when its callback returns false. Hits are kept as sets of (key id, end offset), so
 * reporting order does not matter but a duplicate is caught.
 */
#include "engine/AhoCorasick.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>

using namespace quarvex;

namespace {

using Hits = std::set<std::pair<std::uint32_t, std::size_t>>; // (key id, end position)

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Tries every key at every start offset; each hit records the offset one past its last byte.
Hits naive(const std::vector<std::string>& keys, const std::string& data) {
    Hits hits;
    for (std::uint32_t id = 0; id < keys.size(); ++id)
        for (std::size_t p = 0; p + keys[id].size() <= data.size(); ++p) {
            bool same = true;
            for (std::size_t i = 0; i < keys[id].size() && same; ++i)
                same = fold(data[p + i]) == fold(keys[id][i]);
            if (same)
                hits.emplace(id, p + keys[id].size());
        }
    return hits;
}

// The scan splits large data into stretches searched side by side; every
// occurrence must be reported once, wherever it falls, including across the
// seams between stretches and at both ends.
TEST(AhoCorasick, FindsEveryOccurrenceInSmallAndSplitData) {
    const std::vector<std::string> keys = {"PK\x03\x04", "mimetype", "IEND", "ab",
                                           "abcab",      "b",        "Zz"};
    AhoCorasick ac;
    for (std::uint32_t id = 0; id < keys.size(); ++id)
        ac.add(bytes(keys[id]), id);
    ac.build();

    std::mt19937 rng(7);
    for (std::size_t size : {0u, 5u, 4095u, 4096u, 10007u, 65536u}) {
        std::string data(size, '\0');
        for (auto& c : data)
            c = "abcxyzZ\x03"[rng() % 8];
        // Plant keys at the seams of the four stretches and at both ends.
        const std::size_t stretch = (size + 3) / 4;
        for (std::size_t seam : {stretch, 2 * stretch, 3 * stretch, size})
            for (const std::string& k : {keys[1], keys[4]})
                if (seam >= 3 && seam - 3 + k.size() <= size)
                    data.replace(seam - 3, k.size(), k);
        // Upper case at the very start is found only if the scan folds case as naive does.
        if (size >= 8)
            data.replace(0, 8, "MIMETYPE");

        Hits got;
        ac.scan(bytes(data), [&](std::uint32_t id, std::size_t end) {
            // A set entry that is already present means the scan reported the same key at the same
            // end twice.
            EXPECT_TRUE(got.emplace(id, end).second)
                << "reported twice: key " << id << " at " << end;
            return true;
        });
        EXPECT_EQ(got, naive(keys, data)) << "data size " << size;
    }
}

TEST(AhoCorasick, StopsWhenTheCallerHasSeenEnough) {
    AhoCorasick ac;
    ac.add(bytes("x"), 0);
    ac.build();
    const std::string data(20000, 'x');
    int calls = 0;
    // Returning false on the third call must end the scan at once, even though 20000 matches are
    // there.
    ac.scan(bytes(data), [&](std::uint32_t, std::size_t) { return ++calls < 3; });
    EXPECT_EQ(calls, 3);
}

} // namespace
