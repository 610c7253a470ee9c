// Splitting the program's bytes into commands, however the terminal cut them into pieces.
#include "sim/CommandSplitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace vorn::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Command = std::pair<std::uint8_t, std::uint8_t>;

struct SplitCase {
    // The pieces as they are read; nullopt stands for a purge (or a new open) between them.
    std::vector<std::optional<Bytes>> pieces;
    std::vector<Command> commands;
    // The handler refuses to go on after this many commands (the board hung up).
    std::size_t stopAfter = SIZE_MAX;
};

class CommandSplitterTest : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandSplitterTest, YieldsEachCommandOnce) {
    const SplitCase& c = GetParam();
    CommandSplitter splitter;
    std::vector<Command> seen;
    for (const auto& piece : c.pieces) {
        if (!piece) {
            splitter.Reset();
            continue;
        }
        splitter.Feed(*piece, [&](std::uint8_t code, std::uint8_t argument) {
            seen.emplace_back(code, argument);
            return seen.size() < c.stopAfter;
        });
    }
    EXPECT_EQ(seen, c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, CommandSplitterTest,
    testing::Values(
        SplitCase{{Bytes{0xA1, 0xA0, 0xA3, 0x00}}, {{0xA1, 0xA0}, {0xA3, 0x00}}},
        // The terminal hands a command on in two reads.
        SplitCase{{Bytes{0xA1}, Bytes{0xA0, 0xA2}, Bytes{0x01}}, {{0xA1, 0xA0}, {0xA2, 0x01}}},
        // Half a command the program purged is not joined to the next one.
        SplitCase{{Bytes{0xA1}, std::nullopt, Bytes{0xA3, 0x00}}, {{0xA3, 0x00}}},
        // After a hang-up the rest of the piece is dropped, and leaves no half command behind.
        SplitCase{{Bytes{0xA0, 0x00, 0xA3, 0x00, 0xA4}, Bytes{0xA2, 0x00}},
                  {{0xA0, 0x00}, {0xA2, 0x00}},
                  1}));

}  // namespace
}  // namespace vorn::sim
