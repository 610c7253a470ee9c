// Opening and closing a port object on real pseudo-terminals: state, settings, exclusivity.
#include "serial/CommPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "serial/platform/PlatformPort.h"
#include "tests/serial/PortOnPeer.h"
#include "tests/support/ExclusiveFlag.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn {
namespace {

using CommPortTest = test::PortOnPeer;

// Opens and closes a port on pseudo-terminals and checks what that leaves behind: the port's
// state, the reason of a failed open, the line settings and who else may open the device. The
// fixture supplies the port, the terminal's far end and the environment with the lock folder.
// Settings are judged from the far end, which shares them with the terminal the port opens. The
// two tests of a second opener exclude each other: one of them is skipped, depending on whether
// this process gets past the exclusive flag.
TEST_F(CommPortTest, OpensClosesAndOpensAgain) {
    ASSERT_TRUE(OpenOnPeer());
    EXPECT_TRUE(m_port.IsOpen());
    EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::None);

    m_port.CommClosePort();
    EXPECT_FALSE(m_port.IsOpen());
    m_port.CommClosePort();  // a closed port closes again without touching anything
    EXPECT_FALSE(m_port.IsOpen());

    ASSERT_TRUE(OpenOnPeer());
    // An open of a port that is open lets go of the first device before it takes the next.
    ASSERT_TRUE(OpenOnPeer()) << "the port's own earlier open kept the device";
    EXPECT_TRUE(m_port.IsOpen());
}

TEST_F(CommPortTest, AMissingDeviceFailsAndLeavesThePortClosed) {
    // An empty path counts as a missing device too, not as a failure of another kind.
    for (const std::string& path : {std::string(), test::MissingDevicePath(1)}) {
        EXPECT_FALSE(m_port.CommOpenPort(path)) << '"' << path << '"';
        EXPECT_FALSE(m_port.IsOpen()) << '"' << path << '"';
        EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::Missing) << '"' << path << '"';
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_environment.LockDir())) << "a lock was left behind";
}

TEST_F(CommPortTest, TwoPortsHoldTwoDevicesEachOnItsOwn) {
    test::PtyPeer otherPeer;
    CommPort other;
    ASSERT_TRUE(OpenOnPeer());
    ASSERT_TRUE(other.CommOpenPort(otherPeer.SlavePath()));

    const std::uint8_t command[2] = {0xA1, 0xA0};
    EXPECT_TRUE(other.CommWrite(command));
    EXPECT_EQ(otherPeer.Receive(2, std::chrono::milliseconds(500)),
              (std::vector<std::uint8_t>{0xA1, 0xA0}));
    // The other port closes first, so that the write below shows the remaining one still works and
    // does not merely call itself open.
    other.CommClosePort();

    EXPECT_TRUE(m_port.IsOpen()) << "closing one port closed the other";
    EXPECT_TRUE(m_port.CommWrite(command));
    EXPECT_EQ(m_peer.Receive(2, std::chrono::milliseconds(500)),
              (std::vector<std::uint8_t>{0xA1, 0xA0}));
}

TEST_F(CommPortTest, DevicesThatAreNoSerialPortFailCleanly) {
    const std::string file = ::testing::TempDir() + "vorn-not-a-port";
    std::FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);

    // A regular file, a character device that is no terminal, and a directory: three ways to exist
    // without being a port, which must share one reason and not be reported as missing.
    for (const std::string& path : {file, std::string("/dev/null"), ::testing::TempDir()}) {
        EXPECT_FALSE(m_port.CommOpenPort(path)) << path;
        EXPECT_FALSE(m_port.IsOpen()) << path;
        EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::NotATerminal) << path;
    }
    std::filesystem::remove(file);
}

// The child takes the lock and reports it through the ready pipe, then waits on the release pipe.
// The parent tries its open only between those two messages, so the outcome does not hang on
// timing.
TEST_F(CommPortTest, PortHeldByAnotherProcessIsImpossibleToOpen) {
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(m_peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        // The child takes only the lock and never sets the exclusive flag, so the Busy expected
        // below has to come from the lock.
        const char held = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    char held = 0;
    // Blocks until the child has tried for the lock; an 'n' ends the test, since a failed open
    // would then prove nothing.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    EXPECT_FALSE(OpenOnPeer());
    EXPECT_EQ(m_port.LastOpenFailure().reason, CommOpenFailure::Busy);
    EXPECT_FALSE(m_port.IsOpen());

    (void)!::write(release[1], "x", 1);
    ::waitpid(holder, nullptr, 0);
    // The child has been waited for, so its descriptor is closed and the lock went with it.
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
    // Once the other process has let go, the port opens.
    EXPECT_TRUE(OpenOnPeer());
}

TEST_F(CommPortTest, ASecondOpenerIsKeptOutByTheHoldersExclusiveFlag) {
    // The kernel lets a process with CAP_SYS_ADMIN open a terminal in exclusive mode, so EBUSY
    // can't be expected everywhere.
    if (test::PassesExclusiveFlag()) {
        GTEST_SKIP() << test::NeedsToBeKeptOutByExclusiveFlag();
    }
    ASSERT_TRUE(OpenOnPeer());
    const platform::OpenResult second = platform::OpenDevice(m_peer.SlavePath().c_str());
    EXPECT_EQ(second.handle, platform::kNoPort);
    EXPECT_EQ(second.sysError, EBUSY);
    // The handle is kNoPort if the open was refused as expected, and a real one only if the
    // expectation above failed.
    platform::Close(second.handle);
}

TEST_F(CommPortTest, ASecondOpenerPastTheFlagFailsOnTheLockAndLeavesTheHolderExclusive) {
    if (!test::PassesExclusiveFlag()) {
        GTEST_SKIP() << test::NeedsToPassExclusiveFlag();
    }
    ASSERT_TRUE(OpenOnPeer());
    const platform::OpenResult second = platform::OpenDevice(m_peer.SlavePath().c_str());
    ASSERT_NE(second.handle, platform::kNoPort);
    // The open got past the flag, so the lock is what stops the second opener: EWOULDBLOCK is the
    // answer of a lock that is already held.
    EXPECT_EQ(platform::TakeExclusive(second.handle), EWOULDBLOCK);
    int exclusive = 0;
    // Exclusive mode belongs to the terminal, not to a descriptor, so it can be read through the
    // second handle. For the same reason a second opener that cleared it on failure would take it
    // from the holder.
    ASSERT_EQ(::ioctl(second.handle, TIOCGEXCL, &exclusive), 0);
    EXPECT_NE(exclusive, 0) << "the failed second open cleared the holder's exclusive flag";
    platform::Close(second.handle);
}

TEST_F(CommPortTest, ALongDevicePathOpensWhole) {
    // A stable name far longer than any fixed field, as /dev/serial/by-id gives them.
    const std::string link = ::testing::TempDir() +
                             "usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0-and-then-some-more-"
                             "characters-to-pass-any-fixed-name-field-that-holds-127-characters-x";
    // Keeps the test's premise: with a shorter name a truncating copy could go unnoticed.
    ASSERT_GT(link.size(), 127u);
    // A link left by an interrupted run would make create_symlink throw. remove takes away the
    // link itself, not the terminal it points to.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(m_peer.SlavePath(), link);
    EXPECT_TRUE(m_port.CommOpenPort(link));
    m_port.CommClosePort();
    std::filesystem::remove(link);
}

TEST_F(CommPortTest, OpenSetsTheAdapterLineAndLeavesOtherBitsAlone) {
    // Starts from settings an open has to deal with: two bits it must keep, and HUPCL cleared, so
    // that finding it set afterwards proves the open set it.
    termios before = PeerSettings();
    before.c_iflag |= IUTF8;
    before.c_cflag |= PARODD;  // meaningless without PARENB, and not the adapter's
    before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    ASSERT_EQ(::tcsetattr(m_peer.MasterFd(), TCSANOW, &before), 0);

    ASSERT_TRUE(OpenOnPeer());
    const termios after = PeerSettings();
    EXPECT_EQ(::cfgetospeed(&after), B57600);
    EXPECT_EQ(::cfgetispeed(&after), B57600);
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    // With both at 0 a read returns at once with whatever has arrived, even nothing, so waiting is
    // left to the caller.
    EXPECT_EQ(after.c_cc[VMIN], 0);
    EXPECT_EQ(after.c_cc[VTIME], 0);
    EXPECT_NE(after.c_iflag & IUTF8, 0u) << "a bit the adapter does not own was changed";
    EXPECT_NE(after.c_cflag & PARODD, 0u) << "a bit the adapter does not own was changed";
    EXPECT_NE(after.c_cflag & HUPCL, 0u) << "DTR would stay up if the program were killed";
}

// A pseudo-terminal has no modem lines, so DTR is expressed as the speed: B0, which means hang up,
// stands for dropped. Raising it must bring back B57600 and not just some other speed.
TEST_F(CommPortTest, DtrIsDroppedAndRaisedOnADeviceWithoutModemLines) {
    ASSERT_TRUE(OpenOnPeer());
    ASSERT_TRUE(m_port.CommSetDtr(false));
    termios settings = PeerSettings();
    EXPECT_EQ(::cfgetospeed(&settings), B0);
    ASSERT_TRUE(m_port.CommSetDtr(true));
    settings = PeerSettings();
    EXPECT_EQ(::cfgetospeed(&settings), B57600);

    m_port.CommClosePort();  // close drops DTR before letting go of the device
    settings = PeerSettings();
    EXPECT_EQ(::cfgetospeed(&settings), B0);
}

}  // namespace
}  // namespace vorn
