// Which settings change of the program is taken as its DTR pulse, however the kernel merges them.
#include "sim/PortSession.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "tests/support/CaseName.h"

namespace vorn::sim {
namespace {

// Feeds sequences of control packets to a port session and checks which one it reports as the
// pulse. After an open, the first settings change is the line's set-up; the pulse is a later
// settings change with a purge after the set-up, either in an earlier packet or in its own. A
// session reports one pulse per open and none while closed.
struct Packet {
    bool purge;
    bool settings;
};
constexpr Packet kSetup{false, true};
constexpr Packet kPurge{true, false};
constexpr Packet kBoth{true, true};

struct SequenceCase {
    const char* name;
    std::vector<Packet> packets;
    // The index counts from 0, so 2 means the third packet.
    int pulseAt;  // index of the packet taken as the pulse, -1 for none
};

// In {kSetup, kPurge, kSetup} packet 0 is the set-up, packet 1 supplies the purge and packet 2 is
// the pulse. In {kBoth, kBoth} the first purge belongs to the set-up's own packet and does not
// count, so the pulse is packet 1.
const SequenceCase kSequences[] = {
    {"SetupPurgePulseApart", {kSetup, kPurge, kSetup}, 2},
    {"SetupThenPurgeAndPulseMerged", {kSetup, kBoth}, 1},
    {"PurgeAtOpenMergedWithSetupSettlePurgePulse", {kBoth, kPurge, kSetup}, 2},
    {"BothPairsMerged", {kBoth, kBoth}, 1},
    {"SetupPurgeAtOpenSettlePurgeMergedWithPulse", {kSetup, kPurge, kBoth}, 2},
    {"APurgeBeforeTheSetupDoesNotCount", {kPurge, kSetup, kSetup}, -1},
    {"SetupAloneIsNoPulse", {kSetup, kSetup, kSetup}, -1},
    {"OnePulsePerOpen", {kSetup, kBoth, kBoth, kPurge, kSetup}, 1},
};

class PulseSequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(PulseSequenceTest, FindsThePulseHoweverThePacketsArrive) {
    const SequenceCase& c = GetParam();
    PortSession session;
    session.Open(false);
    int pulseAt = -1;
    for (std::size_t i = 0; i < c.packets.size(); ++i) {
        if (session.OnControl(c.packets[i].purge, c.packets[i].settings)) {
            // Checked before the index is overwritten, so a second pulse fails even if its index
            // is the expected one.
            EXPECT_EQ(pulseAt, -1) << "a second pulse at " << i;
            pulseAt = static_cast<int>(i);
        }
    }
    EXPECT_EQ(pulseAt, c.pulseAt);
}

using vorn::test::PrintTo;
INSTANTIATE_TEST_SUITE_P(Packets, PulseSequenceTest, testing::ValuesIn(kSequences),
                         vorn::test::CaseName());

TEST(PortSessionTest, NothingIsAPulseWhileClosedAndReopeningStartsOver) {
    PortSession session;
    EXPECT_FALSE(session.OnControl(true, true));
    session.Open(false);
    session.OnControl(kSetup.purge, kSetup.settings);
    session.Close();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_FALSE(session.OnControl(true, true));
    session.Open(false);
    EXPECT_TRUE(session.IsOpen());
    EXPECT_FALSE(session.OnControl(true, true)) << "the new open's set-up comes first";
    EXPECT_TRUE(session.OnControl(true, true));
}

TEST(PortSessionTest, LineSetUpBeforeTheOpenWasNoticedNeedsOnlyThePulse) {
    PortSession session;
    // True means the set-up has already happened, so the first settings change after a purge is
    // the pulse.
    session.Open(true);
    EXPECT_FALSE(session.OnControl(true, false)) << "a late purge of the open";
    EXPECT_TRUE(session.OnControl(true, true));
}

}  // namespace
}  // namespace vorn::sim
