// Which settings change of the program is taken as its DTR pulse, however the kernel merges them.
#include "sim/PortSession.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace vorn::sim {
namespace {

struct Packet {
    bool purge;
    bool settings;
};
constexpr Packet kSetup{false, true};
constexpr Packet kPurge{true, false};
constexpr Packet kBoth{true, true};

struct SequenceCase {
    const char* what;
    std::vector<Packet> packets;
    int pulseAt;  // index of the packet taken as the pulse, -1 for none
};

TEST(PortSessionTest, FindsThePulseInEveryWayThePacketsCanArrive) {
    const SequenceCase cases[] = {
        {"set-up, purge, pulse apart", {kSetup, kPurge, kSetup}, 2},
        {"set-up, then purge and pulse merged", {kSetup, kBoth}, 1},
        {"purge at open merged with set-up, settle purge, pulse", {kBoth, kPurge, kSetup}, 2},
        {"both pairs merged", {kBoth, kBoth}, 1},
        {"set-up, purge at open, settle purge merged with pulse", {kSetup, kPurge, kBoth}, 2},
        {"a purge before the set-up does not count", {kPurge, kSetup, kSetup}, -1},
        {"set-up alone is no pulse", {kSetup, kSetup, kSetup}, -1},
        {"one pulse per open", {kSetup, kBoth, kBoth, kPurge, kSetup}, 1},
    };
    for (const auto& c : cases) {
        PortSession session;
        session.Open(false);
        int pulseAt = -1;
        for (std::size_t i = 0; i < c.packets.size(); ++i) {
            if (session.OnControl(c.packets[i].purge, c.packets[i].settings)) {
                EXPECT_EQ(pulseAt, -1) << c.what << ": a second pulse at " << i;
                pulseAt = static_cast<int>(i);
            }
        }
        EXPECT_EQ(pulseAt, c.pulseAt) << c.what;
    }
}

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
    session.Open(true);
    EXPECT_FALSE(session.OnControl(true, false)) << "a late purge of the open";
    EXPECT_TRUE(session.OnControl(true, true));
}

}  // namespace
}  // namespace vorn::sim
