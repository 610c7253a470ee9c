// A signal that lands inside a page write: vorn-cli stores the page whole, or, at a second signal,
// cuts the message short so that nothing of it is stored, and says where it was cut.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <string>

#include "sim/SimConfig.h"
#include "tests/faults/CliRun.h"
#include "tests/faults/SignalEnd.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::faults {
namespace {

using vorn::test::PrintTo;

// A page write on a board whose writes each take 30 ms (within the read's time-out), so that a
// signal lands inside the write message.
sim::SimConfig SlowWrites() {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::Late;
    config.faultCodes = {0xA1};
    config.lateReply = std::chrono::milliseconds(30);
    return config;
}

const std::vector<std::string> kPageWrite{"transfer", "-y",   "w9@0x50", "0x08", "0xa0", "0xa1",
                                          "0xa2",     "0xa3", "0xa4",    "0xa5", "0xa6", "0xa7"};
constexpr const char* kStoredPage = "a0: stored page 08: a0 a1 a2 a3 a4 a5 a6 a7";

// The page as the EEPROM's array holds it, read by another run of the program.
std::string PageReadBack() {
    const CliRun read = RunCli({"transfer", "-y", "w1@0x50", "0x08", "r8@0x50"});
    EXPECT_EQ(read.status, 0) << read.err;
    return read.out;
}

std::vector<std::string> RawPageWrite() {
    std::vector<std::string> args{"raw", "start", "write", "a0", "write", "08"};
    for (const char* byte : {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"}) {
        args.insert(args.end(), {"write", byte});
    }
    args.emplace_back("stop");
    return args;
}

struct PageWriteCut {
    const char* name;
    std::vector<std::string> args;
    bool twice;        // a second signal while the message is being finished
    const char* said;  // what the second signal makes it say
};

const PageWriteCut kPageWriteCuts[] = {
    {"TransferOnce", kPageWrite, false, ""},
    {"TransferTwice", kPageWrite, true,
     "vorn-cli: transfer: second signal: the write message was cut short at data byte "},
    {"RawOnce", RawPageWrite(), false, ""},
    {"RawTwice", RawPageWrite(), true,
     "vorn-cli: raw: second signal: the write message was cut "
     "short after "},
};

class SignalDuringPageWrite : public testing::TestWithParam<std::tuple<PageWriteCut, int>> {};

TEST_P(SignalDuringPageWrite, StoresThePageWholeOrLeavesItAsItWas) {
    const auto& [cut, signal] = GetParam();
    test::PortEnvironment ports;
    test::RunningSim board(SlowWrites());
    ports.Set(1, board.SlavePath());
    vorn::test::ChildProcess cli(CliArgv(cut.args));
    const auto writesAtLeast = [&board](std::size_t count) {
        return board.WaitForLog(
            [&](const std::string&) { return CountLines(board.LogLines(), "cmd a1") >= count; },
            kRunLimit);
    };
    constexpr std::size_t kWritesBefore = 4;  // the address, the word address, two data bytes
    ASSERT_TRUE(writesAtLeast(kWritesBefore));
    cli.Signal(signal);
    if (cut.twice) {
        ASSERT_TRUE(writesAtLeast(kWritesBefore + 1));
        cli.Signal(signal);
    }
    std::string err;
    ExpectEndedBy(cli, signal, &err);
    ASSERT_TRUE(board.WaitForLog("close"));
    const auto log = board.LogLines();
    const std::size_t written = CountLines(log, "cmd a1");
    EXPECT_EQ(CountLines(log, "a0: "), cut.twice ? 0U : 1U) << "a part of the page was stored";
    if (cut.twice) {
        EXPECT_LT(written, 10U) << "the second signal let the message go on";
        EXPECT_EQ(CountLines(log, "cmd a3"), 0U) << "a stop after part of the page";
        EXPECT_NE(err.find(cut.said), std::string::npos) << err;
        EXPECT_EQ(PageReadBack(), "0xff 0xff 0xff 0xff 0xff 0xff 0xff 0xff\n");
    } else {
        EXPECT_EQ(written, 10U) << "the address byte, the word address and the eight data bytes";
        EXPECT_EQ(Find(log, kStoredPage) - 1, Find(log, "cmd a3 00 -> b3"));
        EXPECT_EQ(PageReadBack(), "0xa0 0xa1 0xa2 0xa3 0xa4 0xa5 0xa6 0xa7\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringPageWrite,
                         testing::Combine(testing::ValuesIn(kPageWriteCuts),
                                          testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         [](const auto& run) {
                             return std::string(std::get<0>(run.param).name) + "_SIG" +
                                    sigabbrev_np(std::get<1>(run.param));
                         });

}  // namespace
}  // namespace vorn::faults
