// A board that answers one command late, and is busy meanwhile: through vorn-cli, no late byte
// ever counts as a later command's reply.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimConfig.h"
#include "tests/faults/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::faults {
namespace {

using std::chrono::milliseconds;

constexpr int kReads = 8;  // the EEPROM bytes 00..07, one page

sim::SimConfig LateOn(std::uint8_t code, unsigned which, int delayMs) {
    sim::SimConfig config;
    config.pace = true;
    config.commandFault = sim::CommandFault::Late;
    config.faultCodes = {code};
    config.faultAt = {which};
    config.lateReply = milliseconds(delayMs);
    return config;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Delays from the command's arrival: just after the read's 80 ms time-out, twice it, the first
// report's 200 ms, and long enough for the board to be busy through several later reads.
struct DelayCase {
    const char* name;
    int ms;
};

using test::PrintTo;

class LateRead : public testing::TestWithParam<DelayCase> {};

TEST_P(LateRead, RawReadsShowOnlyTheirOwnBytes) {
    test::PortEnvironment ports;
    test::RunningSim board(LateOn(0xA2, 1, GetParam().ms));
    ports.Set(1, board.SlavePath());
    // Distinct bytes 11, 22, ... 88 from address 00: a read that shows a byte out of order, or
    // again, took another read's reply.
    const CliRun fill = RunCli({"raw",   "start", "write", "a0", "write", "00", "write", "11",
                                "write", "22",    "write", "33", "write", "44", "write", "55",
                                "write", "66",    "write", "77", "write", "88", "stop"});
    ASSERT_EQ(fill.status, 0) << fill.err;
    std::this_thread::sleep_for(milliseconds(20));  // the EEPROM's write cycle

    std::vector<std::string> ops{"raw", "start", "write", "a0", "write",
                                 "00",  "start", "write", "a1"};
    for (int i = 0; i < kReads; ++i) {
        ops.push_back(i + 1 < kReads ? "read-ack" : "read-nack");
    }
    ops.push_back("stop");
    const CliRun run = RunCli(ops);

    std::vector<unsigned long> shown;
    std::string lastRead;
    for (const std::string& line : Lines(run.out)) {
        if (line.starts_with("read-")) {
            lastRead = line;
            const std::string value = line.substr(line.find(": ") + 2);
            if (!value.starts_with("failed")) {
                shown.push_back(std::stoul(value, nullptr, 16));
            }
        }
    }
    ASSERT_FALSE(lastRead.empty()) << run.out << run.err;
    EXPECT_EQ(lastRead.find("failed"), std::string::npos) << "the line never recovered\n"
                                                          << run.out;
    ASSERT_TRUE(board.WaitForLog("cmd a2 01 -> 11 b2 (late)")) << "the first read was not late";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NE(shown[i], 0x11u) << "the late reply's byte was shown\n" << run.out;
        if (i > 0) {
            EXPECT_GT(shown[i], shown[i - 1]) << "a byte out of order\n" << run.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, LateRead,
                         testing::Values(DelayCase{"JustAfterTheTimeOut", 90},
                                         DelayCase{"TwiceTheTimeOut", 160},
                                         DelayCase{"AsFirstReported", 200},
                                         DelayCase{"BoardBusyForSeveralReads", 500}),
                         test::CaseName());

// The first report: A0's address byte answered 200 ms late made the scan list A2 and D2 and
// drop A0. Now no address where nothing answered is listed.
TEST(LateReplyInScan, ListsNoAddressWhereNothingAnswered) {
    test::PortEnvironment ports;
    test::RunningSim board(LateOn(0xA1, 0xA0 / 2 + 1, 200));
    ports.Set(1, board.SlavePath());
    const CliRun run = RunCli({"scan", "--list"});
    // A probe went unanswered, so the list is not presented as the bus: it goes to standard
    // error as what was found so far.
    EXPECT_EQ(run.out, "");
    const std::string prefix = "scan: found so far: The Following Addresses Were Found: ";
    const std::size_t at = run.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << run.err;
    std::istringstream listed(run.err.substr(at + prefix.size(),
                                             run.err.find('\n', at) - at - prefix.size()));
    const std::set<std::string> devices{"90h", "a0h", "d0h"};
    for (std::string address; listed >> address;) {
        EXPECT_TRUE(devices.contains(address)) << address << " listed\n" << run.out;
    }
    EXPECT_NE(run.status, 0) << "a probe went unanswered, yet the scan reported success";
}

}  // namespace
}  // namespace vorn::faults
