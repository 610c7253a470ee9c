// The dialog on a line flooded behind every reply, and with a late reply waiting in its input:
// stale success codes never count and the dialog stays usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "tests/faults/BoxCaptions.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using std::chrono::milliseconds;

TEST(DialogFaults, FloodedLineScansAsAQuietOneAndStaleSuccessCodesNeverCount) {
    constexpr std::size_t kBurst = sim::kMaxFloodBytes;
    sim::SimConfig quietReplies;
    quietReplies.floodBytes = kBurst;
    {
        DialogHarness harness(quietReplies);
        harness.Click("IDC_FIND_DEVICES");
        EXPECT_EQ(harness.Text("IDC_STATUS"),
                  QStringLiteral("The Following Addresses Were Found: 90h a0h d0h "));
        EXPECT_TRUE(harness.TakeBoxTexts().empty());
    }
    sim::SimConfig wrongReplies = FaultyBoard(sim::CommandFault::WrongStatus);
    wrongReplies.floodBytes = kBurst;
    DialogHarness harness(wrongReplies);
    harness.Click("IDC_FIND_DEVICES");
    // Wrong codes behind a flood are still wrong codes: nothing found, and not the bus either.
    EXPECT_EQ(harness.Text("IDC_STATUS"),
              QStringLiteral("Scan Incomplete: Replies Not Understood On 128 Of 128 Probes"));
    EXPECT_EQ(harness.TakeBoxTexts(),
              (BoxTexts{{QStringLiteral("The Adapter's Replies Were Not Understood On 128 Of 128 "
                                        "Probes"),
                         kError}}));
    constexpr int kPresses = 10;
    for (int i = 0; i < kPresses; ++i) {
        harness.Click("IDC_START");
        harness.Click("IDC_STOP");
    }
    BoxTexts expected;
    for (int i = 0; i < kPresses; ++i) {
        expected.push_back({QStringLiteral("Start Failed"), kError});
        expected.push_back({QStringLiteral("Stop Failed"), kError});
    }
    EXPECT_EQ(harness.TakeBoxTexts(), expected);
}

TEST(DialogFaults, ALateStopReplyWaitingInTheInputDoesNotAnswerTheNextStop) {
    DialogHarness harness(FaultyBoard(sim::CommandFault::Late, {0xA3}));
    harness.Click("IDC_STOP");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Stop Failed"));
    // Its b3 comes after the time-out and waits in the input, a good reply for a stop...
    ASSERT_TRUE(harness.Sim()->WaitForLog("cmd a3 00 -> b3 (late)"));
    std::this_thread::sleep_for(milliseconds(10));
    // ...but the next stop drops it first and sees only its own reply, late again.
    harness.Click("IDC_STOP");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Stop Failed"));
    EXPECT_EQ(harness.TakeBoxTexts(), (BoxTexts{{QStringLiteral("Stop Failed"), kError},
                                                {QStringLiteral("Stop Failed"), kError}}));
    // Other commands are answered in time, and the board's late stops do not confuse them.
    ASSERT_TRUE(harness.Sim()->WaitForLog([&](const std::string&) {
        const auto log = harness.Sim()->LogLines();
        return std::count(log.begin(), log.end(), std::string("cmd a3 00 -> b3 (late)")) == 2;
    }));
    std::this_thread::sleep_for(milliseconds(10));
    harness.Click("IDC_START");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Start"));
}

}  // namespace
}  // namespace vorn::ui::test
