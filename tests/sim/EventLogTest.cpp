// The log's line format, which other test suites parse, and its file output.
#include "sim/EventLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/sim/ReplyOf.h"

namespace vorn::sim {
namespace {

using test::R;

// Checks the text of the log's lines as kept in memory and as written to a file. Commands and
// identifications are added with known bytes and compared with literal lines, in which bytes are
// two lower-case hex digits, an empty reply or identification is a dash, and a true last argument
// adds "(late)". The constructor's arguments choose the file and whether lines are also kept in
// memory.
TEST(EventLogTest, FormatsCommandsAndIdentification) {
    EventLog log(std::nullopt, true);
    log.Command(0xA1, 0xA0, R({0xB1}), false);
    log.Command(0xA2, 0x01, R({0x5A, 0xB2}), false);
    log.Command(0xA0, 0x00, R({}), false);
    log.Command(0xA3, 0x00, R({0xB3}), true);
    const std::uint8_t ident[] = {'V', 'O', 0x00};
    log.Ident(ident);
    log.Ident({});
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"cmd a1 a0 -> b1", "cmd a2 01 -> 5a b2", "cmd a0 00 -> -",
                                        "cmd a3 00 -> b3 (late)", "ident 56 4f 00", "ident -"}));
    log.Clear();
    log.Add("open");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"open"});
}

TEST(EventLogTest, FileHasEachLineAsSoonAsItIsAdded) {
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vorn-sim-log-" + std::to_string(getpid()) + ".log");
    {
        EventLog log(path.string(), false);
        log.Add("open");
        log.Command(0xA0, 0x00, R({0xB0}), false);
        // Opened while the log is still alive, so the lines must have reached the file without
        // waiting for the log to close.
        std::ifstream file(path);
        std::string first;
        std::string second;
        std::getline(file, first);
        std::getline(file, second);
        EXPECT_EQ(first, "open");
        EXPECT_EQ(second, "cmd a0 00 -> b0");
        EXPECT_TRUE(log.Lines().empty()) << "not kept in memory when asked not to";
    }
    // The inner scope has closed both the log and the reader by now.
    std::filesystem::remove(path);
}

TEST(EventLogTest, UnwritableFileIsAnError) {
    EXPECT_THROW(EventLog("/nonexistent-dir/x.log", true), std::system_error);
}

}  // namespace
}  // namespace vorn::sim
