// The probe of one address and the scan: what each probe returned, when the scan gives up on the
// adapter, and that a late reply never makes an address appear or vanish unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "adapter/AddressProbe.h"
#include "adapter/ScanText.h"
#include "tests/adapter/AdapterOnBoard.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn {
namespace {

using std::chrono::milliseconds;

const std::vector<std::uint8_t> kDevices{0x90, 0xA0, 0xD0};  // the board's default bus

// Every command the board sees from number `from` on (counted from 1) goes unanswered.
sim::SimConfig SilentFrom(unsigned from, unsigned to = 400) {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    for (unsigned n = from; n <= to; ++n) {
        config.faultAt.insert(n);
    }
    return config;
}

using OnBoard = test::AdapterOnBoard;

TEST_F(OnBoard, AProbeSendsStartAddressStopAndKeepsWhatEachReturned) {
    Start();
    const AddressProbe present = ProbeAddress(*m_adapter, 0xA0);
    const AddressProbe absent = ProbeAddress(*m_adapter, 0x42);
    EXPECT_EQ(CommandsOnceThereAre(6),
              (std::vector<std::string>{"cmd a0 00 -> b0", "cmd a1 a0 -> b1", "cmd a3 00 -> b3",
                                        "cmd a0 00 -> b0", "cmd a1 42 -> e1", "cmd a3 00 -> b3"}));
    EXPECT_TRUE(present.Acknowledged());
    EXPECT_FALSE(absent.Acknowledged());
    for (const AddressProbe& probe : {present, absent}) {
        EXPECT_TRUE(probe.Answered());
        EXPECT_FALSE(probe.Silent());
        EXPECT_TRUE(probe.start.succeeded);
        EXPECT_TRUE(probe.stop.succeeded);
    }
    EXPECT_EQ(absent.addressByte.reply[0], 0xE1);
}

TEST_F(OnBoard, AScanOfAnAnsweringBoardIsTheBus) {
    Start();
    const ScanResult scan = ScanBus(*m_adapter);
    EXPECT_EQ(scan.probes.size(), 128u);
    EXPECT_EQ(scan.probes.back().address, 0xFE);
    EXPECT_EQ(scan.Found(), kDevices);
    EXPECT_TRUE(scan.Complete());
    EXPECT_EQ(FoundAddressesText(scan.Found()), "The Following Addresses Were Found: 90h a0h d0h ");
}

TEST_F(OnBoard, AScanEndsWhereTheAdapterStoppedAnswering) {
    Start(SilentFrom(31));  // the eleventh probe's start is the first command without a reply
    const ScanResult scan = ScanBus(*m_adapter);
    EXPECT_TRUE(scan.adapterStopped);
    EXPECT_FALSE(scan.Complete());
    ASSERT_EQ(scan.probes.size(), 10u + kSilentProbesToGiveUp);
    EXPECT_EQ(scan.unanswered, kSilentProbesToGiveUp);
    EXPECT_EQ(CommandsOnceThereAre(3 * scan.probes.size()).size(), 3 * scan.probes.size());
}

TEST_F(OnBoard, ASilenceShorterThanTheRuleIsCountedAndTheScanGoesOn) {
    Start(SilentFrom(31, 30 + 3 * (kSilentProbesToGiveUp - 1)));
    const ScanResult scan = ScanBus(*m_adapter);
    EXPECT_FALSE(scan.adapterStopped);
    EXPECT_EQ(scan.probes.size(), 128u);
    EXPECT_EQ(scan.unanswered, kSilentProbesToGiveUp - 1);
    EXPECT_FALSE(scan.Complete());
    EXPECT_EQ(scan.Found(), kDevices);
}

TEST_F(OnBoard, AScanAskedToStopOpensNoFurtherProbe) {
    Start();
    int asked = 0;
    const ScanResult scan = ScanBus(*m_adapter, [&asked] { return ++asked > 5; });
    EXPECT_TRUE(scan.cancelled);
    EXPECT_EQ(scan.probes.size(), 5u);
    EXPECT_EQ(CommandsOnceThereAre(15).size(), 15u);
}

// The address byte for A0 (the 81st write) is answered late: the scan must neither list an
// address where nothing answered nor drop a device without counting its probe as unanswered.
struct DelayCase {
    const char* name;
    int ms;  // from the command's arrival
};

using test::PrintTo;

class LateInScan : public testing::TestWithParam<DelayCase> {};

TEST_P(LateInScan, NoAddressIsListedOrLostOnALateReply) {
    sim::SimConfig config;
    config.pace = true;
    config.commandFault = sim::CommandFault::Late;
    config.faultCodes = {protocol::kCmdWrite};
    config.faultAt = {0xA0 / 2 + 1};
    config.lateReply = milliseconds(GetParam().ms);
    test::RunningSim board(config);
    test::PortEnvironment ports;
    ports.Set(1, board.SlavePath());
    CBusAdapter adapter;
    ASSERT_TRUE(adapter.IsFound());

    const ScanResult scan = ScanBus(adapter);
    EXPECT_FALSE(scan.adapterStopped);
    EXPECT_GE(scan.unanswered, 1);
    const std::set<std::uint8_t> devices(kDevices.begin(), kDevices.end());
    for (const AddressProbe& probe : scan.probes) {
        if (probe.Acknowledged()) {
            EXPECT_TRUE(devices.contains(probe.address)) << int{probe.address} << " listed";
        } else if (devices.contains(probe.address)) {
            EXPECT_FALSE(probe.Answered()) << int{probe.address} << " dropped unnoticed";
        }
    }
}

// Just after the write's 60 ms time-out, twice it, the delay of the first report, and a board
// busy for several probes.
INSTANTIATE_TEST_SUITE_P(Delays, LateInScan,
                         testing::Values(DelayCase{"JustAfterTheTimeOut", 70},
                                         DelayCase{"TwiceTheTimeOut", 120},
                                         DelayCase{"AsFirstReported", 200},
                                         DelayCase{"BoardBusyForSeveralProbes", 500}),
                         test::CaseName());

// The rule alone, over probes that answered (A), went silent (S), or got a reply to everything
// but the address byte (U).
struct WatchCase {
    const char* name;
    const char* probes;
    int unanswered;
    bool stopped;
};

AddressProbe Probe(char kind) {
    AddressProbe probe;
    for (ExchangeRecord* record : {&probe.start, &probe.addressByte, &probe.stop}) {
        record->replyLength = 1;
        record->received = kind == 'S' ? 0 : 1;
    }
    if (kind == 'U') {
        probe.addressByte.received = 0;
    }
    return probe;
}

class Watch : public testing::TestWithParam<WatchCase> {};

TEST_P(Watch, CountsUnansweredProbesAndStopsOnlyOnSilenceInARow) {
    ScanWatch watch;
    for (const char* kind = GetParam().probes; *kind != '\0'; ++kind) {
        watch.Add(Probe(*kind));
    }
    EXPECT_EQ(watch.Unanswered(), GetParam().unanswered);
    EXPECT_EQ(watch.AdapterStopped(), GetParam().stopped);
}

INSTANTIATE_TEST_SUITE_P(Rule, Watch,
                         testing::Values(WatchCase{"AllAnswered", "AAAAAA", 0, false},
                                         WatchCase{"ThreeSilentInARow", "ASSSA", 3, false},
                                         WatchCase{"FourSilentInARow", "ASSSS", 4, true},
                                         WatchCase{"SilenceBrokenByAnAnswer", "SSSASSS", 6, false},
                                         WatchCase{"AddressBytesUnansweredAlone", "UUUUUU", 6,
                                                   false}),
                         test::CaseName());

TEST(ScanText, TheFoundListInTheStatusLinesWords) {
    EXPECT_EQ(FoundAddressesText({}), "No Addresses Found");
    const std::vector<std::uint8_t> edges{0x00, 0xFE};
    EXPECT_EQ(FoundAddressesText(edges), "The Following Addresses Were Found: 00h feh ");
}

}  // namespace
}  // namespace vorn
