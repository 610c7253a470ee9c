// The probe of one address and the scan: what each probe returned, when the scan gives up on the
// adapter, and boards that answer nonsense (late replies: LateInScanTest.cpp; the rule itself:
// ProbeOutcomeTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/adapter/AdapterOnBoard.h"
#include "tests/support/CaseName.h"
#include "tests/transaction/DefaultBus.h"
#include "transaction/AddressProbe.h"
#include "transaction/ScanText.h"

namespace vorn::transaction {
namespace {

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
    std::vector<std::uint8_t> reached;
    const ScanResult scan =
        ScanBus(*m_adapter, {.stopRequested = [&asked] { return ++asked > 5; },
                             .reached = [&reached](std::uint8_t a) { reached.push_back(a); }});
    EXPECT_TRUE(scan.cancelled);
    EXPECT_EQ(scan.probes.size(), 5u);
    EXPECT_EQ(reached, (std::vector<std::uint8_t>{0x00, 0x02, 0x04, 0x06, 0x08}));
    EXPECT_EQ(CommandsOnceThereAre(15).size(), 15u);
}

// The dialog's scan with commands in flight: the same probes in the same order, the same bus;
// on a board whose input buffer loses what overflows it, the window falls back and the probes
// without their records are made again, one command at a time.
TEST_F(OnBoard, AWindowedScanIsTheSameScanAndFallsBackOnALossyBuffer) {
    for (const bool lossy : {false, true}) {
        sim::SimConfig config;
        if (lossy) {
            config.rxBuffer = 6;
        }
        m_adapter.reset();  // one adapter at a time
        Start(config);
        m_adapter->SetWindow(8);
        int asked = 0;
        ScanHooks hooks;
        hooks.stopRequested = [&asked] {
            ++asked;
            return false;
        };
        const ScanResult scan = ScanBus(*m_adapter, hooks);
        EXPECT_EQ(asked, 128) << "the hooks are asked once a probe";
        EXPECT_TRUE(scan.Complete()) << lossy;
        EXPECT_EQ(scan.Found(), kDevices);
        ASSERT_EQ(scan.probes.size(), 128u);
        for (std::size_t i = 0; i < scan.probes.size(); ++i) {
            EXPECT_EQ(scan.probes[i].address, 2 * i);
        }
        EXPECT_EQ(m_adapter->FellBack(), lossy);
        const std::vector<std::string> log = m_board->LogLines();
        EXPECT_EQ(std::ranges::any_of(
                      log, [](const std::string& line) { return line.starts_with("rx-overrun"); }),
                  lossy);
    }
}

// Boards that answer, but not as the protocol says: no probe of theirs is an address found or
// absent, and the scan is not the bus.
struct NonsenseCase {
    const char* name;
    sim::CommandFault fault;
    std::set<std::uint8_t> codes;  // all when empty
};

class NonsenseBoard : public test::AdapterOnBoard,
                      public testing::WithParamInterface<NonsenseCase> {};

TEST_P(NonsenseBoard, NoProbeCountsAsFoundOrAbsent) {
    sim::SimConfig config;
    config.commandFault = GetParam().fault;
    config.faultCodes = GetParam().codes;
    config.fixedReply.Push(0xB1);
    Start(config);
    const ScanResult scan = ScanBus(*m_adapter);
    EXPECT_EQ(scan.probes.size(), 128u);
    EXPECT_EQ(scan.notUnderstood, 128);
    EXPECT_TRUE(scan.Found().empty());
    EXPECT_FALSE(scan.Complete());
    EXPECT_FALSE(scan.adapterStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NonsenseBoard,
    testing::Values(
        NonsenseCase{"EchoesItsCommands", sim::CommandFault::Echo, {}},
        NonsenseCase{"WrongStatusToEverything", sim::CommandFault::WrongStatus, {}},
        NonsenseCase{"WrongStatusToStarts", sim::CommandFault::WrongStatus, {protocol::kCmdStart}},
        NonsenseCase{"B1ToEverything", sim::CommandFault::FixedReply, {}}),
    test::CaseName());

TEST_F(OnBoard, AnAdapterThatNeverAnswersAnAddressByteEndsTheScan) {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    config.faultCodes = {protocol::kCmdWrite};
    Start(config);
    const ScanResult scan = ScanBus(*m_adapter);
    EXPECT_TRUE(scan.adapterStopped);
    EXPECT_EQ(scan.probes.size(), static_cast<std::size_t>(kSilentProbesToGiveUp));
    EXPECT_FALSE(scan.Complete());
    EXPECT_EQ(CommandsOnceThereAre(3 * kSilentProbesToGiveUp).size(), 3u * kSilentProbesToGiveUp);
}

}  // namespace
}  // namespace vorn::transaction
