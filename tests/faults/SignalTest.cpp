// The signals that end vorn-cli (SIGINT, SIGTERM, SIGHUP, SIGPIPE) during a scan, part-way
// through a transaction and during the search: a stop releases the bus where one is owed (a read
// cut short NACKs one more byte first), DTR drops before the port closes, no further port is
// opened, and the exit status names the signal. Signals inherited as ignored stay ignored. (A
// signal during a page write: SignalPageWriteTest.cpp.)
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

class SignalDuringScan : public testing::TestWithParam<int> {};

TEST_P(SignalDuringScan, TheProgramDropsDtrAndClosesThePortBeforeItEnds) {
    // Address bytes go unanswered, so every probe waits out its time-out: a scan of seconds.
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    config.faultCodes = {0xA1};
    test::PortEnvironment ports;
    test::RunningSim board(config);
    ports.Set(1, board.SlavePath());

    vorn::test::ChildProcess cli(CliArgv({"scan"}));
    constexpr std::size_t kProbesSeen = 3;
    ASSERT_TRUE(board.WaitForLog(
        [&](const std::string&) { return CountLines(board.LogLines(), "cmd a1") >= kProbesSeen; },
        kRunLimit));
    const int signal = GetParam();
    cli.Signal(signal);
    ExpectEndedBy(cli, signal);

    ASSERT_TRUE(board.WaitForLog("close"));
    const auto log = board.LogLines();
    // The kernel's close at exit leaves the line's speed alone; only the program drops DTR.
    const auto drop = Find(log, "dtr-drop");
    ASSERT_NE(drop, log.end()) << "DTR was not dropped";
    EXPECT_LT(drop, Find(log, "close"));
    const auto lastCommand = std::find_if(
        log.rbegin(), log.rend(), [](const std::string& line) { return line.starts_with("cmd "); });
    EXPECT_GT(drop, lastCommand.base() - 1) << "DTR dropped before the scan stopped";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringScan, testing::ValuesIn(kEndingSignals), SignalName);

// A transaction left open on the bus: started, addressed, reading slowly.
struct OpenTransaction {
    const char* name;
    sim::SimConfig board;
    std::vector<std::string> args;
    const char* slowCommand;  // the log lines that show it is under way
};

sim::SimConfig SlowReads() {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::Late;
    config.faultCodes = {0xA2};
    config.lateReply = std::chrono::milliseconds(30);  // within the read's time-out: it succeeds
    return config;
}

sim::SimConfig UnansweredReads() {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    config.faultCodes = {0xA2};
    return config;
}

std::vector<std::string> RawReads(std::size_t count) {
    std::vector<std::string> args{"raw", "start", "write", "a1"};
    args.insert(args.end(), count, "read-ack");
    args.emplace_back("stop");
    return args;
}

const OpenTransaction kOpenTransactions[] = {
    {"TransferRead", SlowReads(), {"transfer", "-y", "r200@0x50"}, "cmd a2 01"},
    {"SequentialDump", SlowReads(), {"dump", "-y", "-s", "0x50"}, "cmd a2 01"},
    // raw goes on through failures, so that only the signal ends it.
    {"RawReads", UnansweredReads(), RawReads(200), "cmd a2 01"},
};

class SignalDuringTransaction : public testing::TestWithParam<std::tuple<OpenTransaction, int>> {};

TEST_P(SignalDuringTransaction, AStopReleasesTheBusThenDtrDrops) {
    const auto& [transaction, signal] = GetParam();
    test::PortEnvironment ports;
    test::RunningSim board(transaction.board);
    ports.Set(1, board.SlavePath());

    vorn::test::ChildProcess cli(CliArgv(transaction.args));
    constexpr std::size_t kReadsSeen = 3;
    ASSERT_TRUE(board.WaitForLog(
        // The command is copied by name: clang 14 cannot capture a structured binding.
        [&board, slowCommand = transaction.slowCommand](const std::string&) {
            return CountLines(board.LogLines(), slowCommand) >= kReadsSeen;
        },
        kRunLimit));
    cli.Signal(signal);
    ExpectEndedBy(cli, signal);

    ASSERT_TRUE(board.WaitForLog("close"));
    const auto log = board.LogLines();
    const auto drop = Find(log, "dtr-drop");
    ASSERT_NE(drop, log.end()) << "DTR was not dropped";
    const auto lastCommand =
        std::find_if(std::make_reverse_iterator(drop), log.rend(),
                     [](const std::string& line) { return line.starts_with("cmd "); });
    ASSERT_NE(lastCommand, log.rend());
    EXPECT_EQ(*lastCommand, "cmd a3 00 -> b3") << "the bus was not released before DTR dropped";
    const auto before = std::find_if(lastCommand + 1, log.rend(), [](const std::string& line) {
        return line.starts_with("cmd ");
    });
    ASSERT_NE(before, log.rend());
    EXPECT_TRUE(before->starts_with("cmd a2 00")) << *before << ": the stop came after an ACK";
    EXPECT_EQ(CountLines(log, "stop-while-sending"), 0u);
    EXPECT_LT(CountLines(log, transaction.slowCommand), 200u / 2) << "the reads went on";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTransaction,
                         testing::Combine(testing::ValuesIn(kOpenTransactions),
                                          testing::ValuesIn(kEndingSignals)),
                         [](const auto& run) {
                             return std::string(std::get<0>(run.param).name) + "_SIG" +
                                    sigabbrev_np(std::get<1>(run.param));
                         });

class InheritedIgnoredSignal : public testing::TestWithParam<int> {};

TEST_P(InheritedIgnoredSignal, StaysIgnoredAndTheCommandGoesOn) {
    test::PortEnvironment ports;
    test::RunningSim board(SlowReads());
    ports.Set(1, board.SlavePath());
    const int ignored = GetParam();
    std::vector<std::string> argv{"/usr/bin/env",
                                  std::string("--ignore-signal=") + sigabbrev_np(ignored)};
    const std::vector<std::string> cli = CliArgv({"transfer", "-y", "r200@0x50"});
    argv.insert(argv.end(), cli.begin(), cli.end());
    vorn::test::ChildProcess child(argv);

    const auto readsAtLeast = [&board](std::size_t count) {
        return board.WaitForLog(
            [&](const std::string&) { return CountLines(board.LogLines(), "cmd a2 01") >= count; },
            kRunLimit);
    };
    constexpr std::size_t kReadsSeen = 3;
    ASSERT_TRUE(readsAtLeast(kReadsSeen));
    child.Signal(ignored);
    const std::size_t readsThen = CountLines(board.LogLines(), "cmd a2 01");
    EXPECT_TRUE(readsAtLeast(readsThen + kReadsSeen)) << "the reads stopped at the signal";
    child.Signal(SIGTERM);
    ExpectEndedBy(child, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Signals, InheritedIgnoredSignal, testing::Values(SIGHUP, SIGINT),
                         SignalName);

TEST(SignalDuringSearch, CtrlCStopsTheSearchBeforeTheNextPort) {
    // Boards that never answer the DTR pulse: each port holds the search for its time-out.
    sim::SimConfig silent;
    silent.identFault = sim::IdentFault::Silent;
    test::PortEnvironment ports;
    std::vector<std::unique_ptr<test::RunningSim>> boards;
    for (int com = 1; com <= 4; ++com) {
        boards.push_back(std::make_unique<test::RunningSim>(silent));
        ports.Set(com, boards.back()->SlavePath());
    }

    vorn::test::ChildProcess cli(CliArgv({"scan"}));
    ASSERT_TRUE(boards[0]->WaitForLog("dtr-pulse", kRunLimit));
    cli.Signal(SIGINT);
    ExpectEndedBy(cli, SIGINT);

    EXPECT_TRUE(boards[0]->WaitForLog("close")) << "COM1 was not given back";
    for (std::size_t later = 1; later < boards.size(); ++later) {
        EXPECT_EQ(CountLines(boards[later]->LogLines(), "open"), 0u)
            << "COM" << later + 1 << " was opened after Ctrl-C";
    }
}

}  // namespace
}  // namespace vorn::faults
