// Holding a port and giving it back, on real pseudo-terminals: settings restored, HUPCL held, the
// exclusive flag cleared, UUCP locks made, honoured and removed, terminals of a session refused,
// consoles flagged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "serial/CommPort.h"
#include "serial/CommSlots.h"
#include "serial/platform/UucpLock.h"
#include "tests/serial/SlotOnPeer.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::kSlot;
constexpr tcflag_t kSpeedBits = CBAUD | CIBAUD;

class PortHoldingTest : public test::SlotOnPeer {
  protected:
    void SetUp() override { m_environment.Set(1, m_peer.SlavePath()); }

    speed_t PeerSpeed() {
        const termios settings = PeerSettings();
        return ::cfgetospeed(&settings);
    }

    // The exclusive flag as another opener sees it.
    bool Exclusive() {
        const int fd = ::open(m_peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        int exclusive = 0;
        EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
        ::close(fd);
        return exclusive != 0;
    }

    fs::path LockFile() {
        return fs::path(m_environment.LockDir()) / platform::UucpLockName(m_peer.SlavePath());
    }

    bool Open() {
        CommReport report;
        return CommOpenPort(kSlot, "COM1", report);
    }
    void Close() {
        CommReport report;
        CommClosePort(kSlot, report);
    }
};

std::optional<std::string> FileText(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LockText(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// The pid of a process that has ended.
long DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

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
    ASSERT_FALSE(Exclusive());
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Exclusive());
    Close();
    EXPECT_FALSE(Exclusive()) << "every later unprivileged opener would find the port busy";
    ASSERT_TRUE(Open());  // and again, as the next program run would
    Close();
    EXPECT_FALSE(Exclusive());
}

TEST_F(PortHoldingTest, AHolderThatOnlySetTheExclusiveFlagKeepsThePortAndItsFlag) {
    // A terminal program without flock: root gets past its flag, but must not take the port.
    const int holder = ::open(m_peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    const speed_t before = PeerSpeed();
    EXPECT_FALSE(Open());
    EXPECT_EQ(CommLastOpenFailure(kSlot).reason, CommOpenFailure::Busy);
    EXPECT_EQ(PeerSpeed(), before);
    EXPECT_TRUE(Exclusive()) << "the holder's flag was cleared";
    ::ioctl(holder, TIOCNXCL);
    ::close(holder);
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

TEST_F(PortHoldingTest, UucpLocksAreHonouredTakenOverWhenStaleAndRemovedAtClose) {
    struct Case {
        const char* name;
        std::optional<std::string> existing;  // the lock file before the open
        bool opens;
    };
    const long live = ::getppid();
    const std::vector<Case> cases = {
        {"no lock", std::nullopt, true},
        {"live lock of another process", LockText(live), false},
        {"stale lock of a dead process", LockText(DeadPid()), true},
        {"lock naming no process", std::string("garbage\n"), true},
        {"our own leftover", LockText(::getpid()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing) {
            std::ofstream(LockFile()) << *c.existing;
        }
        const speed_t before = PeerSpeed();
        ASSERT_EQ(Open(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(CommLastOpenFailure(kSlot).reason, CommOpenFailure::Locked);
            EXPECT_EQ(CommLastOpenFailure(kSlot).lockOwner, live);
            EXPECT_EQ(FileText(LockFile()), c.existing) << "someone else's lock was touched";
            EXPECT_EQ(PeerSpeed(), before) << "a locked device was opened and set up";
            fs::remove(LockFile());
            continue;
        }
        EXPECT_EQ(FileText(LockFile()), LockText(::getpid()));
        Close();
        EXPECT_FALSE(fs::exists(LockFile()));
    }
}

TEST_F(PortHoldingTest, WithoutAWritableLockDirectoryThePortStillOpens) {
    ::setenv("VORN_LOCK_DIR", "/nonexistent/vorn-locks", 1);  // the environment restores it
    ASSERT_TRUE(Open());
    Close();
    EXPECT_TRUE(fs::is_empty(m_environment.LockDir()));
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
        CommReport report;
        return !CommOpenPort(kSlot, "COM1", report) &&
               CommLastOpenFailure(kSlot).reason == CommOpenFailure::OwnTerminal &&
               !CommOpenPort(kSlot, "/dev/tty", report) &&
               CommLastOpenFailure(kSlot).reason == CommOpenFailure::OwnTerminal;
    });
    // Seen from here, the same terminal is another session's.
    const speed_t before = PeerSpeed();
    EXPECT_FALSE(Open());
    EXPECT_EQ(CommLastOpenFailure(kSlot).reason, CommOpenFailure::SessionTerminal);
    EXPECT_EQ(PeerSpeed(), before) << "another session's terminal was set up";
    EXPECT_TRUE(own.Passed()) << "the child opened its own controlling terminal";
    EXPECT_FALSE(Exclusive());
}

TEST_F(PortHoldingTest, AConsoleNamedExplicitlyOpensAndIsFlagged) {
    const fs::path root = fs::path(m_environment.LockDir()) / "machine";
    fs::create_directories(root / "proc");
    std::ofstream(root / "proc/consoles")
        << fs::path(m_peer.SlavePath()).filename().string() << "    -W- (EC p a)    136:3\n";
    ::setenv("VORN_SYSTEM_ROOT", root.c_str(), 1);

    ASSERT_TRUE(Open());
    EXPECT_TRUE(CommIsConsole(kSlot));
    Close();
    EXPECT_FALSE(CommIsConsole(kSlot));

    fs::remove(root / "proc/consoles");
    ASSERT_TRUE(Open());
    EXPECT_FALSE(CommIsConsole(kSlot));
}

}  // namespace
}  // namespace vorn
