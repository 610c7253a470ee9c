// A port object against a pseudo-terminal peer of the test's own, closed again after every test.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include "serial/CommPort.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn::test {

class PortOnPeer : public ::testing::Test {
  protected:
    void TearDown() override { m_port.CommClosePort(); }

    // Opens the port on the peer's terminal.
    bool OpenOnPeer() { return m_port.CommOpenPort(m_peer.SlavePath()); }

    // The line settings as the peer's side of the terminal sees them.
    termios PeerSettings() {
        termios settings{};
        EXPECT_EQ(::tcgetattr(m_peer.MasterFd(), &settings), 0);
        return settings;
    }

    PortEnvironment m_environment;
    PtyPeer m_peer;
    CommPort m_port;
};

}  // namespace vorn::test
