// Opening and closing a slot on real pseudo-terminals: reports, slot state, settings, exclusivity.
#include "serial/CommPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "serial/CommLines.h"
#include "serial/CommSlots.h"
#include "serial/platform/PlatformPort.h"
#include "tests/serial/SlotOnPeer.h"
#include "tests/support/ExclusiveFlag.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn {
namespace {

using test::kSlot;
using CommPortTest = test::SlotOnPeer;

TEST_F(CommPortTest, OpenAndCloseReportAndKeepTheName) {
    m_environment.Set(2, m_peer.SlavePath());
    CommReport report;

    ASSERT_TRUE(CommOpenPort(kSlot, "COM2", report));
    EXPECT_STREQ(report, "COM2 opened\n");
    EXPECT_TRUE(CommIsOpen(kSlot));
    EXPECT_STREQ(CommPortName(kSlot), "COM2");

    CommClosePort(kSlot, report);
    EXPECT_STREQ(report, "Closing port COM2.\n");
    EXPECT_FALSE(CommIsOpen(kSlot));
    EXPECT_STREQ(CommPortName(kSlot), "COM2");  // kept until the next open

    // A failed open also ends the old name's stay: the slot must not go on naming COM2 after an
    // attempt at COM1, so the name is empty afterwards.
    EXPECT_FALSE(CommOpenPort(kSlot, "COM1", report));
    EXPECT_STREQ(CommPortName(kSlot), "");
}

TEST_F(CommPortTest, MissingPortFailsWithTheReportNamingItTwice) {
    CommReport report;
    EXPECT_FALSE(CommOpenPort(kSlot, "COM1", report));
    // A failed open also gives the closing line, so the report holds both: 36 characters with the
    // first newline plus 19 with the second make the 55 checked below.
    EXPECT_STREQ(report, "Could not open port COM1, aborting.\nClosing port COM1.\n");
    EXPECT_EQ(std::strlen(report), 55u);
    EXPECT_FALSE(CommIsOpen(kSlot));
    EXPECT_EQ(CommLastOpenFailure(kSlot).reason, CommOpenFailure::Missing);
}

TEST_F(CommPortTest, DevicesThatAreNoSerialPortFailCleanly) {
    const std::string file = ::testing::TempDir() + "vorn-not-a-port";
    std::FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);

    // A plain file, a character device that is no terminal and a directory behave differently when
    // opened, yet each has to end in NotATerminal with the slot left closed.
    for (const std::string& path : {file, std::string("/dev/null"), ::testing::TempDir()}) {
        m_environment.Set(1, path);
        CommReport report;
        EXPECT_FALSE(CommOpenPort(kSlot, "COM1", report)) << path;
        EXPECT_FALSE(CommIsOpen(kSlot)) << path;
        EXPECT_EQ(CommLastOpenFailure(kSlot).reason, CommOpenFailure::NotATerminal) << path;
    }
    std::filesystem::remove(file);
}

// The holder has to be another process, kept in step by two pipes: ready tells the parent that the
// lock is taken, release keeps the child and its lock alive until the parent has seen the open
// fail.
TEST_F(CommPortTest, PortHeldByAnotherProcessIsImpossibleToOpen) {
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(m_peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        const char held = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        // Blocks until the parent writes; the exit then closes the descriptor and drops the lock.
        // _exit skips the exit handlers and stdio buffers that the fork copied from the parent.
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    char held = 0;
    // Without this wait the open below could run before the child has its lock, and succeed. An
    // 'n' means the child got no lock, so the rest would test nothing.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    m_environment.Set(3, m_peer.SlavePath());
    CommReport report;
    EXPECT_FALSE(CommOpenPort(kSlot, "COM3", report));
    EXPECT_STREQ(report, "Could not open port COM3, aborting.\nClosing port COM3.\n");
    EXPECT_EQ(CommLastOpenFailure(kSlot).reason, CommOpenFailure::Busy);

    (void)!::write(release[1], "x", 1);
    ::waitpid(holder, nullptr, 0);
    // The child has been reaped at this point, so its lock is gone before the port is tried again.
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
    // Once the other process has let go, the port opens.
    EXPECT_TRUE(CommOpenPort(kSlot, "COM3", report));
}

// This test and the next divide one question by privilege: a process with CAP_SYS_ADMIN opens a
// terminal despite TIOCEXCL, others get EBUSY. Each run therefore skips one of the two.
TEST_F(CommPortTest, ASecondOpenerIsKeptOutByTheHoldersExclusiveFlag) {
    if (test::PassesExclusiveFlag()) {
        GTEST_SKIP() << test::NeedsToBeKeptOutByExclusiveFlag();
    }
    m_environment.Set(1, m_peer.SlavePath());
    CommReport report;
    ASSERT_TRUE(CommOpenPort(kSlot, "COM1", report));
    const platform::OpenResult second = platform::OpenDevice(m_peer.SlavePath().c_str());
    EXPECT_EQ(second.handle, platform::kNoPort);
    EXPECT_EQ(second.sysError, EBUSY);
    platform::Close(second.handle);
}

TEST_F(CommPortTest, ASecondOpenerPastTheFlagFailsOnTheLockAndLeavesTheHolderExclusive) {
    if (!test::PassesExclusiveFlag()) {
        GTEST_SKIP() << test::NeedsToPassExclusiveFlag();
    }
    m_environment.Set(1, m_peer.SlavePath());
    CommReport report;
    ASSERT_TRUE(CommOpenPort(kSlot, "COM1", report));
    const platform::OpenResult second = platform::OpenDevice(m_peer.SlavePath().c_str());
    ASSERT_NE(second.handle, platform::kNoPort);
    // An flock belongs to the open file description, so a second open conflicts even within one
    // process. The failure must leave the exclusive flag alone: it is the terminal's, not this
    // handle's, and clearing it would let others into the holder's port.
    EXPECT_EQ(platform::TakeExclusive(second.handle), EWOULDBLOCK);
    int exclusive = 0;
    ASSERT_EQ(::ioctl(second.handle, TIOCGEXCL, &exclusive), 0);
    EXPECT_NE(exclusive, 0) << "the failed second open cleared the holder's exclusive flag";
    platform::Close(second.handle);
}

TEST_F(CommPortTest, LongNamesOpenAndAreCutOnlyInTheReports) {
    const std::string sixteen = "/nonexistent/x16";
    ASSERT_EQ(sixteen.size(), kCommMaxPortName);
    CommReport report;
    EXPECT_FALSE(CommOpenPort(kSlot, sixteen.c_str(), report));
    EXPECT_EQ(std::string(report),
              "Could not open port " + sixteen + ", aborting.\nClosing port " + sixteen + ".\n");
    EXPECT_EQ(CommLastOpenFailure(kSlot).reason, CommOpenFailure::Missing);

    // A stable name far longer than the report holds, as /dev/serial/by-id gives them.
    const std::string link = ::testing::TempDir() +
                             "usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0-and-then-some-more-"
                             "characters-to-pass-the-name-field-of-the-slot-record-which-holds-127";
    ASSERT_GT(link.size(), 127u);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(m_peer.SlavePath(), link);
    // The non-zero filling shows that this open wrote the terminator found below, and that it was
    // not left over from the shorter report before.
    std::memset(report, 'Z', sizeof report);
    ASSERT_TRUE(CommOpenPort(kSlot, link.c_str(), report));
    EXPECT_EQ(std::strlen(report), kCommReportSize - 1);  // cut, terminated, nothing overrun
    EXPECT_EQ(CommPortName(kSlot), link);
    CommClosePort(kSlot, report);
    EXPECT_EQ(std::strlen(report), kCommReportSize - 1);
    std::filesystem::remove(link);
}

TEST_F(CommPortTest, OpenSetsTheAdapterLineAndLeavesOtherBitsAlone) {
    termios before = PeerSettings();
    // Each bit is set against what the open could leave by chance: IUTF8 and PARODD are on and
    // must survive, HUPCL is off and must come back on.
    before.c_iflag |= IUTF8;
    before.c_cflag |= PARODD;  // meaningless without PARENB, and not the adapter's
    before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    ASSERT_EQ(::tcsetattr(m_peer.MasterFd(), TCSANOW, &before), 0);
    m_environment.Set(1, m_peer.SlavePath());

    CommReport report;
    ASSERT_TRUE(CommOpenPort(kSlot, "COM1", report));
    const termios after = PeerSettings();
    EXPECT_EQ(::cfgetospeed(&after), B57600);
    EXPECT_EQ(::cfgetispeed(&after), B57600);
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    // Binary data must pass unchanged: ICRNL would turn a received 0x0D into 0x0A, and IXON would
    // take 0x11 and 0x13 as flow control.
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    // With both at zero a raw read returns at once with whatever is queued, even nothing, so
    // waiting for an answer is not left to the terminal driver.
    EXPECT_EQ(after.c_cc[VMIN], 0);
    EXPECT_EQ(after.c_cc[VTIME], 0);
    EXPECT_NE(after.c_iflag & IUTF8, 0u) << "a bit the adapter does not own was changed";
    EXPECT_NE(after.c_cflag & PARODD, 0u) << "a bit the adapter does not own was changed";
    EXPECT_NE(after.c_cflag & HUPCL, 0u) << "DTR would stay up if the program were killed";
}

TEST_F(CommPortTest, DtrIsDroppedAndRaisedOnADeviceWithoutModemLines) {
    m_environment.Set(1, m_peer.SlavePath());
    CommReport report;
    ASSERT_TRUE(CommOpenPort(kSlot, "COM1", report));
    ASSERT_TRUE(CommSetDtr(kSlot, false));
    termios settings = PeerSettings();
    // A pseudo-terminal has no DTR line, so its speed stands in: B0 is the terminal interface's
    // request to hang up, and raising DTR has to bring 57600 back.
    EXPECT_EQ(::cfgetospeed(&settings), B0);
    ASSERT_TRUE(CommSetDtr(kSlot, true));
    settings = PeerSettings();
    EXPECT_EQ(::cfgetospeed(&settings), B57600);

    CommClosePort(kSlot, report);  // close drops DTR before letting go of the device
    settings = PeerSettings();
    EXPECT_EQ(::cfgetospeed(&settings), B0);
}

}  // namespace
}  // namespace vorn
