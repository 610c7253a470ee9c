// Holding a port and giving it back, on real pseudo-terminals: settings restored, HUPCL held, the
// exclusive flag cleared, UUCP locks made, honoured and removed, terminals of a session refused,
// consoles flagged.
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
#include "tests/serial/PortHolding.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::DeadPid;
using test::FileText;
using test::LockText;
using test::PortHoldingTest;
using vorn::test::PrintTo;
constexpr tcflag_t kSpeedBits = CBAUD | CIBAUD;

TEST_F(PortHoldingTest, CloseGivesTheEarlierSettingsBackAndHupclIsOnOnlyWhileHeld) {
    termios before = PeerSettings();
    ::cfsetspeed(&before, B9600);
    before.c_lflag |= ECHO | ICANON | ISIG;
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST | ONLCR;
    before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    before.c_cc[VMIN] = 5;
    before.c_cc[VTIME] = 3;
    ASSERT_EQ(::tcsetattr(m_peer.MasterFd(), TCSANOW, &before), 0);
    before = PeerSettings();

    ASSERT_TRUE(Open());
    EXPECT_NE(PeerSettings().c_cflag & HUPCL, 0u) << "a killed program would leave DTR up";
    Close();

    const termios after = PeerSettings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag & ~kSpeedBits, before.c_cflag & ~kSpeedBits);
    for (int i = 0; i < NCCS; ++i) {
        EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "control character " << i;
    }
    // A pseudo-terminal's DTR is its speed: dropped at close, it stays dropped.
    EXPECT_EQ(::cfgetospeed(&after), B0);
}

TEST_F(PortHoldingTest, TheExclusiveFlagIsSetWhileHeldAndClearedAtClose) {
    const base::UniqueFd observer = Observer();
    ASSERT_FALSE(Exclusive(observer));
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Exclusive(observer));
    Close();
    EXPECT_FALSE(Exclusive(observer)) << "every later unprivileged opener would find the port busy";
    ASSERT_TRUE(Open());  // and again, as the next program run would
    Close();
    EXPECT_FALSE(Exclusive(observer));
}

TEST_F(PortHoldingTest, AHolderThatOnlySetTheExclusiveFlagKeepsThePortAndItsFlag) {
    // A terminal program without flock: root gets past its flag, but must not take the port;
    // anybody else is kept out at the open.
    base::UniqueFd holder = Observer();
    ASSERT_EQ(::ioctl(holder.Get(), TIOCEXCL), 0);
    const speed_t before = PeerSpeed();
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::Busy);
    EXPECT_EQ(PeerSpeed(), before);
    EXPECT_TRUE(Exclusive(holder)) << "the holder's flag was cleared";
    ::ioctl(holder.Get(), TIOCNXCL);
    holder.Reset();
    EXPECT_TRUE(Open());
}

// The descriptors of this process open on the device.
std::vector<int> DescriptorsOn(const std::string& device) {
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == device) {
            found.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return found;
}

TEST_F(PortHoldingTest, ThePortNeverTakesTheDescriptorOfAClosedStandardStream) {
    // A host of the layer (a Python program, a daemon) may run with its standard input closed.
    const int savedInput = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ASSERT_GE(savedInput, 0);
    ::close(STDIN_FILENO);
    const bool opened = Open();
    const bool inputStillClosed = ::fcntl(STDIN_FILENO, F_GETFD) < 0;
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(inputStillClosed) << "the port went onto descriptor 0";
    const std::vector<int> port = DescriptorsOn(m_peer.SlavePath());
    ASSERT_EQ(port.size(), 1u);
    EXPECT_GT(port.front(), STDERR_FILENO);
    EXPECT_NE(::fcntl(port.front(), F_GETFD) & FD_CLOEXEC, 0) << "handed on to programs run";
}

enum class LockBefore { None, LiveOther, Dead, NoProcess, Own };

struct LockCase {
    const char* name;
    LockBefore before;  // the lock file before the open
    bool opens;
};

const LockCase kLockCases[] = {
    {"NoLock", LockBefore::None, true},
    {"LiveLockOfAnotherProcess", LockBefore::LiveOther, false},
    {"StaleLockOfADeadProcess", LockBefore::Dead, true},
    {"LockNamingNoProcess", LockBefore::NoProcess, true},
    {"OurOwnLeftover", LockBefore::Own, true},
};

class UucpLockTest : public PortHoldingTest, public testing::WithParamInterface<LockCase> {
  protected:
    static std::optional<std::string> Existing(LockBefore before) {
        switch (before) {
            case LockBefore::None:
                return std::nullopt;
            case LockBefore::LiveOther:
                return LockText(::getppid());
            case LockBefore::Dead:
                return LockText(DeadPid());
            case LockBefore::NoProcess:
                return std::string("garbage\n");
            case LockBefore::Own:
                return LockText(::getpid());
        }
        return std::nullopt;
    }
};

TEST_P(UucpLockTest, IsHonouredTakenOverWhenStaleAndRemovedAtClose) {
    const LockCase& c = GetParam();
    const std::optional<std::string> existing = Existing(c.before);
    if (existing) {
        std::ofstream(LockFile()) << *existing;
    }
    const speed_t before = PeerSpeed();
    ASSERT_EQ(Open(), c.opens);
    if (!c.opens) {
        EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::Locked);
        EXPECT_EQ(m_port.LastOpenFailure().lockOwner, ::getppid());
        EXPECT_EQ(FileText(LockFile()), existing) << "someone else's lock was touched";
        EXPECT_EQ(PeerSpeed(), before) << "a locked device was opened and set up";
        return;
    }
    EXPECT_EQ(FileText(LockFile()), LockText(::getpid()));
    Close();
    EXPECT_FALSE(fs::exists(LockFile()));
}

INSTANTIATE_TEST_SUITE_P(Locks, UucpLockTest, testing::ValuesIn(kLockCases), test::CaseName());

TEST_F(PortHoldingTest, ASecondPortOfThisProcessFindsTheDeviceLockedAndLeavesTheFirstItsLock) {
    const base::UniqueFd observer = Observer();
    ASSERT_TRUE(Open());
    {
        CommPort second;
        EXPECT_FALSE(second.CommOpenPort(m_peer.SlavePath()));
        EXPECT_EQ(second.LastOpenFailure().reason, CommOpenFailure::Locked);
        EXPECT_EQ(second.LastOpenFailure().lockOwner, ::getpid());
    }
    EXPECT_EQ(FileText(LockFile()), LockText(::getpid())) << "the first port's lock was taken";
    EXPECT_TRUE(Exclusive(observer)) << "the first port's exclusive flag was cleared";
    EXPECT_NE(PeerSettings().c_cflag & HUPCL, 0u) << "the first port's settings were given back";
    Close();
    EXPECT_FALSE(fs::exists(LockFile()));

    CommPort later;  // the device free again, any port of the process takes it
    EXPECT_TRUE(later.CommOpenPort(m_peer.SlavePath()));
}

// Runs body in a child that has made the pseudo-terminal its own controlling terminal, in a
// session of its own; the child's exit status is body's result.
class TerminalSession {
  public:
    TerminalSession(const std::string& path, bool (*body)()) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(m_release), 0);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            int fd = -1;
            const bool controlling = ::setsid() >= 0 && (fd = ::open(path.c_str(), O_RDWR)) >= 0 &&
                                     ::tcgetsid(fd) == ::getsid(0);
            const bool passed = controlling && body();
            (void)!::write(ready[1], "x", 1);
            char ignored;
            (void)!::read(m_release[0], &ignored, 1);
            ::_exit(passed ? 0 : 1);
        }
        ::close(ready[1]);
        char ignored;
        EXPECT_EQ(::read(ready[0], &ignored, 1), 1);
        ::close(ready[0]);
    }
    // Lets the child end; true when its body passed.
    bool Passed() {
        (void)!::write(m_release[1], "x", 1);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        ::close(m_release[0]);
        ::close(m_release[1]);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t m_child = -1;
    int m_release[2] = {-1, -1};
};

TEST_F(PortHoldingTest, TerminalsASessionRunsOnAreRefused) {
    // The program's own terminal, as /dev/tty or by its name.
    TerminalSession own(m_peer.SlavePath(), [] {
        CommPort port;
        return !port.CommOpenPort(DevicePathForPort("COM1")) &&
               port.LastOpenFailure().reason == CommOpenFailure::OwnTerminal &&
               !port.CommOpenPort("/dev/tty") &&
               port.LastOpenFailure().reason == CommOpenFailure::OwnTerminal;
    });
    // Seen from here, the same terminal is another session's.
    const speed_t before = PeerSpeed();
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::SessionTerminal);
    EXPECT_EQ(PeerSpeed(), before) << "another session's terminal was set up";
    {
        // A search looks at the sessions once, at its first open, and refuses the same way.
        const CommSearchScope search;
        for (int open = 0; open < 2; ++open) {
            EXPECT_FALSE(Open());
            EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::SessionTerminal);
        }
        EXPECT_EQ(PeerSpeed(), before);
    }
    EXPECT_TRUE(own.Passed()) << "the child opened its own controlling terminal";
    EXPECT_FALSE(Exclusive(Observer()));
}

TEST_F(PortHoldingTest, AConsoleNamedExplicitlyOpensAndIsFlagged) {
    const fs::path root = fs::path(m_environment.LockDir()) / "machine";
    fs::create_directories(root / "proc");
    std::ofstream(root / "proc/consoles")
        << fs::path(m_peer.SlavePath()).filename().string() << "    -W- (EC p a)    136:3\n";
    ::setenv("VORN_SYSTEM_ROOT", root.c_str(), 1);

    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_port.IsConsole());
    Close();
    EXPECT_FALSE(m_port.IsConsole());

    fs::remove(root / "proc/consoles");
    ASSERT_TRUE(Open());
    EXPECT_FALSE(m_port.IsConsole());
}

}  // namespace
}  // namespace vorn
