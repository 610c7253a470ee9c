// The fixture of the port-holding tests (a port on a pseudo-terminal peer, its lock file and
// exclusive flag) and the lock texts they plant.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "serial/CommPort.h"
#include "serial/CommSearch.h"
#include "serial/PortNames.h"
#include "serial/platform/UucpLock.h"
#include "tests/serial/BoundedChild.h"
#include "tests/serial/PortOnPeer.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn::test {

namespace fs = std::filesystem;

class PortHoldingTest : public PortOnPeer {
  protected:
    void SetUp() override { m_environment.Set(1, m_peer.SlavePath()); }

    speed_t PeerSpeed() {
        const termios settings = PeerSettings();
        return ::cfgetospeed(&settings);
    }

    // A descriptor of the test's own, opened before the port is held: while it is held, an
    // ordinary user could open none.
    base::UniqueFd Observer() {
        base::UniqueFd fd(::open(m_peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        EXPECT_TRUE(fd.IsValid());
        return fd;
    }

    // The terminal's exclusive flag, seen through any of its descriptors.
    static bool Exclusive(const base::UniqueFd& observer) {
        int exclusive = 0;
        EXPECT_EQ(::ioctl(observer.Get(), TIOCGEXCL, &exclusive), 0);
        return exclusive != 0;
    }

    fs::path LockFile() {
        return fs::path(m_environment.LockDir()) / platform::UucpLockName(m_peer.SlavePath());
    }

    bool Open() { return OpenOnPeer(); }
    void Close() { m_port.CommClosePort(); }
};

inline std::optional<std::string> FileText(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string LockText(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// The pid of a process that has ended.
inline long DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace vorn::test
