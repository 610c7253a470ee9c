// A byte dump with commands in flight, where the bus or the board fails part-way: a held bus, a
// refused byte, a lost reply. Window 8 gives what lockstep gives, word for word, and releases
// the bus as the steps one by one would have left it.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "cli/ExitCodes.h"
#include "cli/RegisterRequests.h"
#include "cli/commands/Commands.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/WireCommands.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using Words = std::vector<std::string>;
using vorn::test::PrintTo;

constexpr char kFellBack[] = "going on one command at a time";
const Words kDump{"dump", "-y", "-r", "0x00-0x0f", "0x50"};
// A read acknowledged and then a stop: the EEPROM is left sending and holds the data line.
const Words kLeaveTheBusHeld{"raw", "start", "write", "a1", "read-ack", "stop"};

// The fixed reply (a status, or a read's byte and status) in place of the at-th command of code's
// own reply.
vorn::sim::SimConfig Replying(std::vector<std::uint8_t> reply, std::uint8_t code, unsigned at) {
    vorn::sim::SimConfig config = WithFault(vorn::sim::CommandFault::FixedReply, {code});
    for (const std::uint8_t byte : reply) {
        config.fixedReply.Push(byte);
    }
    config.faultAt = {at};
    return config;
}

struct FaultCase {
    const char* name;
    std::function<vorn::sim::SimConfig()> config;
    Words before;         // run on the bench first, outside the log
    bool fails;           // the dump reports failed registers
    bool fellBack;        // a reply goes missing: one notice
    Words windowedStart;  // the commands window 8 begins with, where it matters
};

struct Outcome {
    CliResult result;
    std::vector<std::string> commands;
    std::string stderrText;
};

Outcome RunOnBench(const FaultCase& test, int window) {
    SimBench bench(test.config());
    if (!test.before.empty()) {
        bench.Run(test.before);
    }
    bench.Sim().ClearLog();
    Words args{"--window", std::to_string(window)};
    args.insert(args.end(), kDump.begin(), kDump.end());
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.result = bench.Run(args);
    outcome.stderrText = testing::internal::GetCapturedStderr();
    outcome.commands = bench.Commands();
    return outcome;
}

std::size_t Notices(const std::string& text) {
    std::size_t count = 0;
    for (auto at = text.find(kFellBack); at != std::string::npos; at = text.find(kFellBack, at + 1)) {
        ++count;
    }
    return count;
}

const FaultCase kFaultCases[] = {
    // Start, write address, register byte, repeated start, read address, read, stop.
    {"NothingFails", [] { return vorn::sim::SimConfig{}; }, {}, false, false,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 00", "a3 00", "a0 00", "a1 a0"}},
    // The first start finds the bus held: the write address sent behind it is answered, the
    // bus reset once, and the register made again from its start.
    {"HeldBusIsResetOnce", [] { return vorn::sim::SimConfig{}; }, kLeaveTheBusHeld, false, false,
     {"a0 00", "a1 a0", "a4 00", "a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 00", "a3 00"}},
    // Held after the reset too: every register fails at its start, as in lockstep.
    {"StuckBusFailsEveryStart",
     [] {
         vorn::sim::SimConfig config;
         config.stuckBus = true;
         return config;
     },
     kLeaveTheBusHeld, true, false, {"a0 00", "a1 a0", "a4 00", "a0 00", "a3 00"}},
    // The start sent ahead behind register 0x00's read is answered e0.
    {"HeldStartSentAhead", [] { return Replying({0xe0}, 0xa0, 3); }, {}, false, false, {}},
    // The repeated start is answered e0 with the read address already behind it: reset, start.
    {"HeldRepeatedStart", [] { return Replying({0xe0}, 0xa0, 2); }, {}, false, false,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a4 00", "a0 00", "a1 a1", "a2 00", "a3 00"}},
    // The register byte is refused with the repeated start and the read address behind it,
    // which the device acknowledged: it is sending, so one byte is read with NACK, then the stop.
    {"RefusedRegisterByte", [] { return Replying({0xe1}, 0xa1, 2); }, {}, true, false,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 00", "a3 00", "a0 00", "a1 a0"}},
    // A refused write address ends the register before its register byte.
    {"RefusedWriteAddress", [] { return Replying({0xe1}, 0xa1, 1); }, {}, true, false,
     {"a0 00", "a1 a0", "a3 00", "a0 00", "a1 a0"}},
    // A refused read address ends the register before its read.
    {"RefusedReadAddress", [] { return Replying({0xe1}, 0xa1, 3); }, {}, true, false,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a3 00"}},
    {"FailedRead", [] { return Replying({0x00, 0xe1}, 0xa2, 1); }, {}, true, false,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 00", "a3 00", "a0 00", "a1 a0"}},
    {"FailedStop", [] { return Replying({0xe1}, 0xa3, 1); }, {}, true, false, {}},
    // The board keeps two commands of a burst: the read address is lost, the register made
    // again one step at a time.
    {"LostReadAddressReply",
     [] {
         vorn::sim::SimConfig config;
         config.rxBuffer = 2;
         return config;
     },
     {}, false, true, {}},
    // Three of four: the write address sent ahead for the next register is lost.
    {"LostOpeningReply",
     [] {
         vorn::sim::SimConfig config;
         config.rxBuffer = 4;
         return config;
     },
     {}, false, true, {}},
};

class WindowedByteDump : public testing::TestWithParam<FaultCase> {};

TEST_P(WindowedByteDump, GivesWhatLockstepGivesAndReleasesTheBus) {
    const FaultCase& test = GetParam();
    const Outcome lockstep = RunOnBench(test, 1);
    const Outcome windowed = RunOnBench(test, 8);
    EXPECT_EQ(lockstep.result.status, test.fails ? kExitBusFailure : kExitOk)
        << lockstep.result.err;
    EXPECT_EQ(windowed.result.status, lockstep.result.status) << windowed.result.err;
    EXPECT_EQ(windowed.result.out, lockstep.result.out);
    EXPECT_EQ(windowed.result.err, lockstep.result.err);
    EXPECT_EQ(Notices(windowed.stderrText), test.fellBack ? 1U : 0U) << windowed.stderrText;
    ASSERT_GE(windowed.commands.size(), test.windowedStart.size());
    EXPECT_EQ(Words(windowed.commands.begin(),
                    windowed.commands.begin() +
                        static_cast<std::ptrdiff_t>(test.windowedStart.size())),
              test.windowedStart);
    // Every start is answered by a stop: nothing is left open at the end.
    EXPECT_EQ(windowed.commands.back(), "a3 00");
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowedByteDump, testing::ValuesIn(kFaultCases),
                         vorn::test::CaseName());

struct InterruptCase {
    const char* name;
    std::function<vorn::sim::SimConfig()> config;
    std::size_t exchangesBeforeSignal;  // the replies judged before the signal is pending
    Commands commands;                  // what reached the board with window 8
};

Commands Joined(Commands first, const Commands& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The data line held from the start sent ahead for register 0x11 on: that start answers e0, and
// so does the stop behind it that would release the bus. Starts and stops count three a
// register: start, repeated start, stop.
vorn::sim::SimConfig HeldFromTheNextStart() {
    vorn::sim::SimConfig config = Replying({0xe0}, 0xa0, 0);
    config.faultCodes = {0xa0, 0xa3};
    config.faultAt = {3 * 0x11 + 1, 3 * 0x11 + 2};
    return config;
}

const InterruptCase kInterruptCases[] = {
    // The signal comes while the start and write address of register 0x11 are on their way
    // behind 0x10's read: the dump ends there, before the register byte, with the stop.
    {"WhileTheNextStartIsInFlight", [] { return vorn::sim::SimConfig{}; }, 7 * 17,
     Joined(RegisterByRegister(0x00, 0x10), {"a0 00", "a1 a0", "a3 00"})},
    // As above, but that start found the bus held: it never took the bus, and no device heard
    // the address byte behind it without a start, so nothing is owed a stop.
    {"WhileTheNextStartFindsTheBusHeld", HeldFromTheNextStart, 7 * 17,
     Joined(RegisterByRegister(0x00, 0x10), {"a0 00", "a1 a0"})},
    // Before register 0x10's read: its read address was acknowledged, so the release reads one
    // byte with NACK before the stop, and nothing of 0x11 goes out.
    {"BeforeARead", [] { return vorn::sim::SimConfig{}; }, 7 * 16 + 5,
     RegisterByRegister(0x00, 0x10)},
};

struct SignalledDump {
    int status = -1;
    std::string out;
    std::string err;
    Commands commands;
};

SignalledDump DumpUntilSignal(const InterruptCase& c, int window) {
    SimBench bench(c.config());
    std::size_t exchanges = 0;
    std::ostringstream out;
    std::ostringstream err;
    SignalledDump dump;
    {
        CBusAdapter bus(bench.Path().c_str());
        EXPECT_TRUE(bus.IsFound());
        bus.SetWindow(window);
        bench.Sim().ClearLog();
        CommandContext context{
            .bus = bus,
            .out = out,
            .err = err,
            .pendingSignal = [&] { return exchanges >= c.exchangesBeforeSignal ? SIGINT : 0; },
            .exchanged = [&](const ExchangeRecord&) { ++exchanges; }};
        dump.status = cli::Run(context, DumpRequest{{0x50, false}, 0x00, 0xFF, false});
    }
    EXPECT_TRUE(bench.Sim().WaitForLog("close"));
    dump.out = out.str();
    dump.err = err.str();
    dump.commands = bench.Commands();
    return dump;
}

class WindowedByteDumpInterrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(WindowedByteDumpInterrupt, EndsAsLockstepAndReleasesTheBus) {
    const InterruptCase& c = GetParam();
    const SignalledDump lockstep = DumpUntilSignal(c, 1);
    const SignalledDump windowed = DumpUntilSignal(c, 8);
    EXPECT_EQ(lockstep.status, kExitSignalBase + SIGINT);
    EXPECT_EQ(lockstep.out, std::string(kDumpHeader) +
                                "00: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    "
                                "................\n");
    EXPECT_EQ(lockstep.err, "") << "an interrupt is no failure to report";
    EXPECT_EQ(windowed.status, lockstep.status);
    EXPECT_EQ(windowed.out, lockstep.out);
    EXPECT_EQ(windowed.err, lockstep.err);
    EXPECT_EQ(windowed.commands, c.commands);
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowedByteDumpInterrupt, testing::ValuesIn(kInterruptCases),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli::test
