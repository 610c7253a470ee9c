// Where a transaction ends when it is asked to: a write message is finished first, then
// stopped, unless asked twice; and where it finds the bus held, the reset frees it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "base/HexText.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"
#include "transaction/RegisterOps.h"
#include "transaction/StepWords.h"
#include "transaction/Transfer.h"

namespace vorn::transaction {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Commands = std::vector<std::string>;
using vorn::test::PrintTo;

constexpr DeviceAddress kEeprom{0x50};
// A page write: the word address 0x08, then the eight bytes of that page.
const Bytes kPage{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
constexpr std::uint8_t kPageAddress = 0x08;
constexpr std::string_view kStoredPage = "a0: stored page 08: a0 a1 a2 a3 a4 a5 a6 a7";

Commands CommandsIn(const std::vector<std::string>& log) {
    Commands commands;
    for (const std::string& line : log) {
        if (line.starts_with("cmd ")) {
            commands.push_back(line.substr(4, line.find(" ->") - 4));
        }
    }
    return commands;
}

Commands PageWriteUpTo(std::size_t dataBytes) {
    Commands commands{"a0 00", "a1 a0", "a1 08"};
    for (std::size_t i = 0; i < dataBytes; ++i) {
        commands.push_back("a1 " + base::HexDigits(kPage[i], 2));
    }
    return commands;
}

Commands Joined(Commands first, const Commands& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The end requests as the steps see them: the first comes at step `first` (counting from 1),
// the second at step `second`; 0 for never.
struct EndCase {
    const char* name;
    int first;
    int second;
    Commands sent;
    bool stored;  // the page went into the EEPROM's array, whole
    std::optional<std::size_t> cutAt;  // the data byte (0-based) a second request kept back
};

const EndCase kEndCases[] = {
    {"NeverAsked", 0, 0, Joined(PageWriteUpTo(8), {"a3 00"}), true, std::nullopt},
    {"AskedBeforeTheStart", 1, 0, {}, false, std::nullopt},
    {"AskedAtTheAddressByte", 2, 0, {"a0 00", "a3 00"}, false, std::nullopt},
    {"AskedAtTheWordAddress", 3, 0, Joined(PageWriteUpTo(8), {"a3 00"}), true, std::nullopt},
    {"AskedInTheMiddleOfThePage", 7, 0, Joined(PageWriteUpTo(8), {"a3 00"}), true, std::nullopt},
    {"AskedAtTheLastByte", 11, 0, Joined(PageWriteUpTo(8), {"a3 00"}), true, std::nullopt},
    {"AskedAtTheStop", 12, 0, Joined(PageWriteUpTo(8), {"a3 00"}), true, std::nullopt},
    {"AskedTwiceInTheMiddleOfThePage", 5, 7, PageWriteUpTo(3), false, 3},
    {"AskedTwiceAtTheLastByte", 4, 11, PageWriteUpTo(7), false, 7},
    {"AskedTwiceAtOnce", 7, 7, PageWriteUpTo(3), false, 3},
};

class PageWriteEnd : public testing::TestWithParam<EndCase> {};

TEST_P(PageWriteEnd, StoresThePageWholeOrNotAtAll) {
    const EndCase& c = GetParam();
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim sim;
    CBusAdapter adapter(sim.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());
    sim.ClearLog();
    int step = 0;
    BusTransaction bus(adapter, [&] {
        ++step;
        return (c.second != 0 && step >= c.second) ? 2 : (c.first != 0 && step >= c.first);
    });
    const bool written = WriteRegister(bus, kEeprom, kPageAddress, kPage);
    // From the word address on, a first request ends the transaction at the page's stop.
    EXPECT_EQ(written, c.second == 0 && (c.first == 0 || c.first >= 3));
    EXPECT_EQ(bus.WasInterrupted(), c.first != 0);
    if (!written) {
        EXPECT_TRUE(bus.Release());
    }
    ASSERT_EQ(bus.CutShort().has_value(), c.cutAt.has_value());
    if (c.cutAt) {
        EXPECT_EQ(bus.CutShort()->kind, StepKind::Data);
        EXPECT_EQ(bus.CutShort()->index, *c.cutAt);
        EXPECT_EQ(DescribeCut(*bus.CutShort()),
                  "the write message was cut short at data byte " + std::to_string(*c.cutAt + 1) +
                      " of 8 (0x" + base::HexDigits(kPage[*c.cutAt], 2) +
                      "): it and the bytes after it were not sent, and no stop followed");
    }
    // Each command is logged before its reply goes out: the log is complete by now.
    std::vector<std::string> log = sim.LogLines();
    EXPECT_EQ(CommandsIn(log), c.sent);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(kStoredPage)), c.stored ? 1 : 0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.starts_with("a0: "); }),
              c.stored ? 1 : 0)
        << "a part of the page was stored";

    // The next transaction, whatever the last one left open: the page reads back as it is
    // stored, whole and new, or erased and old.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Bytes page;
    for (;;) {
        BusTransaction read(adapter);
        if (ReadRegister(read, kEeprom, kPageAddress, kPage.size(), page)) {
            break;
        }
        read.Release();
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the EEPROM stayed busy";
    }
    EXPECT_EQ(page, c.stored ? kPage : Bytes(kPage.size(), 0xFF));
    log = sim.LogLines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.starts_with("a0: "); }),
              c.stored ? 1 : 0)
        << "the next start made the device store the part it had";
}

INSTANTIATE_TEST_SUITE_P(Requests, PageWriteEnd, testing::ValuesIn(kEndCases),
                         vorn::test::CaseName());

TEST(ReadEnd, ARequestCutsAReadShortAtOnceWithANackBeforeTheStop) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim sim;
    CBusAdapter adapter(sim.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());
    sim.ClearLog();
    int step = 0;
    // start, address, register, repeated start, read address, two reads; then asked once
    BusTransaction bus(adapter, [&step] { return ++step > 7 ? 1 : 0; });
    Bytes bytes;
    EXPECT_FALSE(ReadRegister(bus, kEeprom, 0x00, 8, bytes));
    EXPECT_TRUE(bus.WasInterrupted());
    EXPECT_TRUE(bus.Release());
    ASSERT_TRUE(sim.WaitForLog("cmd a3 00 -> b3"));
    EXPECT_EQ(CommandsIn(sim.LogLines()),
              (Commands{"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 01", "a2 01", "a2 00",
                        "a3 00"}));
}

// Leaves the EEPROM sending: its read address and one byte acknowledged, then a stop, as a
// program killed in the middle of a read leaves it.
void LeaveTheDeviceSending(CBusAdapter& adapter) {
    std::uint8_t byte = 0;
    ASSERT_TRUE(adapter.SendStart());
    ASSERT_TRUE(adapter.WriteByte(0xA1));
    ASSERT_TRUE(adapter.ReadByte(byte, 1));
    ASSERT_TRUE(adapter.SendStop());
    ASSERT_FALSE(adapter.SendStart()) << "the simulator holds the line";
}

struct HeldCase {
    const char* name;
    bool resetFreesIt;  // without: the simulator's stuck-bus fault
};

const HeldCase kHeldCases[] = {{"FreedByTheReset", true}, {"StillHeldAfterTheReset", false}};

class HeldBus : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldBus, ResetsOnceAndStartsAgain) {
    const HeldCase& c = GetParam();
    vorn::test::PortEnvironment ports;
    sim::SimConfig config;
    config.stuckBus = !c.resetFreesIt;
    vorn::test::RunningSim sim(config);
    CBusAdapter adapter(sim.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());
    LeaveTheDeviceSending(adapter);
    sim.ClearLog();
    std::vector<std::uint8_t> observed;
    BusTransaction bus(adapter, {}, [&observed](const ExchangeRecord& exchange) {
        observed.push_back(exchange.command[0]);
    });
    Bytes bytes;
    const bool read = ReadRegister(bus, kEeprom, 0x00, 2, bytes);
    EXPECT_EQ(read, c.resetFreesIt);
    const Commands held{"a0 00", "a4 00", "a0 00"};
    if (c.resetFreesIt) {
        EXPECT_EQ(CommandsIn(sim.LogLines()),
                  Joined(held, {"a1 a0", "a1 00", "a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"}));
        EXPECT_EQ(bytes, (Bytes{0xFF, 0xFF}));
    } else {
        EXPECT_TRUE(bus.Failure().held);
        EXPECT_EQ(bus.Failure().step.kind, StepKind::Start);
        EXPECT_EQ(DescribeStepFailure(bus.Failure()),
                  "the bus is held by a device (reset did not free it)");
        EXPECT_TRUE(bus.Release());
        ASSERT_TRUE(sim.WaitForLog("cmd a3 00 -> b3"));
        EXPECT_EQ(CommandsIn(sim.LogLines()), Joined(held, {"a3 00"}));
    }
    ASSERT_GE(observed.size(), 3U);
    EXPECT_EQ(observed[1], 0xA4) << "the front end's trace sees the reset";
}

INSTANTIATE_TEST_SUITE_P(Starts, HeldBus, testing::ValuesIn(kHeldCases), vorn::test::CaseName());

TEST(HeldBus, AStartThatFailsOtherwiseIsNoReasonToReset) {
    vorn::test::PortEnvironment ports;
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::WrongStatus;
    config.faultCodes = {0xA0};
    vorn::test::RunningSim sim(config);
    CBusAdapter adapter(sim.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());
    sim.ClearLog();
    BusTransaction bus(adapter);
    Bytes bytes;
    EXPECT_FALSE(ReadRegister(bus, kEeprom, 0x00, 1, bytes));
    EXPECT_FALSE(bus.Failure().held);
    EXPECT_EQ(DescribeStepFailure(bus.Failure()), "start: wrong status 0xb1");
    ASSERT_TRUE(sim.WaitForLog("cmd a0 00 -> b1"));
    EXPECT_EQ(CommandsIn(sim.LogLines()), Commands{"a0 00"});
}

}  // namespace
}  // namespace vorn::transaction
