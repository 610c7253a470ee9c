// Slot 0 against a pseudo-terminal peer of the test's own, closed again after every test.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include "serial/CommPort.h"
#include "serial/CommSlots.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn::test {

inline constexpr int kSlot = 0;

class SlotOnPeer : public ::testing::Test {
  protected:
    void TearDown() override {
        if (CommIsOpen(kSlot)) {
            CommReport report;
            CommClosePort(kSlot, report);
        }
    }

    // The line settings as the peer's side of the terminal sees them.
    termios PeerSettings() {
        termios settings{};
        EXPECT_EQ(::tcgetattr(m_peer.MasterFd(), &settings), 0);
        return settings;
    }

    PortEnvironment m_environment;
    PtyPeer m_peer;
};

}  // namespace vorn::test
