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
#include "tests/serial/PortOnPeer.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using vorn::test::PrintTo;
constexpr tcflag_t kSpeedBits = CBAUD | CIBAUD;

class PortHoldingTest : public test::PortOnPeer {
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

// ---- Files planted in the lock folder ----

// Anyone may write the lock folder (/run/lock is 1777). Whatever stands under the lock's name
// that is no lock of a live process neither hangs the open nor keeps the port: it is taken over.
struct PlantedLock {
    const char* name;
    void (*plant)(const fs::path& lock);
    bool taken;  // the open holds a lock file of its own
};

const PlantedLock kPlantedLocks[] = {
    {"Fifo", [](const fs::path& lock) { ::mkfifo(lock.c_str(), 0644); }, true},
    {"DanglingLink", [](const fs::path& lock) { fs::create_symlink("/nonexistent/lock", lock); },
     true},
    {"LinkLoop", [](const fs::path& lock) { fs::create_symlink(lock.filename(), lock); }, true},
    {"LinkToALiveProcessLock",
     [](const fs::path& lock) {
         const fs::path elsewhere = lock.string() + ".elsewhere";
         std::ofstream(elsewhere) << LockText(::getppid());
         fs::create_symlink(elsewhere, lock);
     },
     true},
    {"PidBeyondThirtyTwoBits",  // 2^32 + 1: process 1 once cut to a pid_t
     [](const fs::path& lock) { std::ofstream(lock) << "4294967297\n"; }, true},
    {"PidBeyondSixtyFourBits",
     [](const fs::path& lock) { std::ofstream(lock) << "99999999999999999999\n"; }, true},
    {"HugeFileEndingInALivePid",
     [](const fs::path& lock) {
         std::ofstream(lock) << std::string(8 << 20, ' ') << LockText(::getppid());
     },
     true},
    {"DirectoryInItsPlace", [](const fs::path& lock) { fs::create_directory(lock); }, false},
    {"FileAtTheDraftNameOfAnEarlierScheme",
     [](const fs::path& lock) {
         // The pid and the lock's name were all it took to guess it.
         fs::create_symlink("/nonexistent/draft",
                            lock.parent_path() / (".vorn-" + std::to_string(::getpid()) + "-" +
                                                  lock.filename().string()));
     },
     true},
};

class PlantedLockTest : public PortHoldingTest,
                        public ::testing::WithParamInterface<PlantedLock> {};

TEST_P(PlantedLockTest, NeitherHangsTheOpenNorKeepsThePort) {
    // In a child: a plant that hangs the open ends it at the alarm, not the suite.
    const auto opened = test::RunBounded(10, [this] {
        GetParam().plant(LockFile());
        if (!Open()) {
            return false;
        }
        const bool ours = FileText(LockFile()) == LockText(::getpid());
        Close();
        return ours == GetParam().taken && (!ours || !fs::exists(LockFile()));
    });
    EXPECT_EQ(opened, test::ChildEnd::Passed)
        << (opened == test::ChildEnd::HungUp ? "the open hung" : "not opened, or the lock wrong");
    EXPECT_FALSE(Exclusive(Observer()));
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedLockTest, ::testing::ValuesIn(kPlantedLocks),
                         test::CaseName());

TEST_F(PortHoldingTest, AStaleLockOfAnotherUserInAStickyFolderIsReportedAndThePortStillOpens) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant another user's lock and to open as a second user";
    }
    constexpr uid_t kOwner = 1;       // daemon: the stale lock's owner
    constexpr uid_t kOpener = 65534;  // nobody: who opens the port
    const fs::path sticky = fs::path(m_environment.LockDir()) / "sticky";
    fs::create_directory(sticky);
    fs::permissions(m_environment.LockDir(), fs::perms(0755));
    fs::permissions(sticky, fs::perms(01777));
    ::setenv("VORN_LOCK_DIR", sticky.c_str(), 1);  // the environment restores it
    const fs::path lock = sticky / platform::UucpLockName(m_peer.SlavePath());
    const long dead = DeadPid();
    std::ofstream(lock) << LockText(dead);
    ASSERT_EQ(::chown(lock.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(m_peer.SlavePath().c_str(), 0666), 0);

    const auto opened = test::RunBounded(10, [&] {
        if (::setgid(kOpener) != 0 || ::setuid(kOpener) != 0 || !Open()) {
            return false;
        }
        const CommStaleLock& stale = m_port.StaleLock();
        const bool reported = stale.file == lock.string() && stale.owner == dead &&
                              stale.sysError == EPERM &&
                              DescribeStaleLock(stale).find(lock.string()) != std::string::npos;
        Close();
        return reported;
    });
    EXPECT_EQ(opened, test::ChildEnd::Passed);
    EXPECT_EQ(FileText(lock), LockText(dead)) << "another user's file was changed";
}

TEST_F(PortHoldingTest, ALockThatCannotBeReadIsTakenForALiveOneAndLeftAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant another user's lock and to open as a second user";
    }
    constexpr uid_t kOpener = 65534;  // nobody, who may write the folder but not read the lock
    const fs::path open = fs::path(m_environment.LockDir()) / "open";
    fs::create_directory(open);
    fs::permissions(m_environment.LockDir(), fs::perms(0755));
    fs::permissions(open, fs::perms(0777));
    ::setenv("VORN_LOCK_DIR", open.c_str(), 1);  // the environment restores it
    const fs::path lock = open / platform::UucpLockName(m_peer.SlavePath());
    std::ofstream(lock) << LockText(::getpid());
    fs::permissions(lock, fs::perms(0600));
    ASSERT_EQ(::chmod(m_peer.SlavePath().c_str(), 0666), 0);

    const auto opened = test::RunBounded(10, [&] {
        return ::setgid(kOpener) == 0 && ::setuid(kOpener) == 0 && !Open() &&
               m_port.LastOpenFailure().reason == CommOpenFailure::Locked;
    });
    EXPECT_EQ(opened, test::ChildEnd::Passed) << "the port was taken past a lock it could not read";
    EXPECT_EQ(FileText(lock), LockText(::getpid())) << "a lock that may be live was removed";
}

struct LockPidCase {
    const char* name;
    const char* text;
    std::optional<long> pid;
};

const LockPidCase kLockPidCases[] = {
    {"PaddedToTenColumns", "      1234\n", 1234},
    {"Unpadded", "1234\n", 1234},
    {"WithoutTheNewline", "1234", 1234},
    {"LargestPid", "2147483647\n", 2147483647},
    {"Empty", "", std::nullopt},
    {"BlanksOnly", "          \n", std::nullopt},
    {"Zero", "0\n", std::nullopt},
    {"Negative", "-5\n", std::nullopt},
    {"PlusSign", "+5\n", std::nullopt},
    {"LetterInside", "12a4\n", std::nullopt},
    {"SecondLine", "1234\n\n", std::nullopt},
    {"TrailingBlank", "1234 \n", std::nullopt},
    {"OnePastTheLargestPid", "2147483648\n", std::nullopt},
    {"WrapsToASmallPidIn32Bits", "4294967297\n", std::nullopt},
    {"OverflowsALong", "99999999999999999999\n", std::nullopt},
    {"OldBinaryForm", "\x01\x02", std::nullopt},
};

class LockPid : public testing::TestWithParam<LockPidCase> {};

TEST_P(LockPid, OnlyAPlainDecimalPidInRangeNamesAProcess) {
    const LockPidCase& c = GetParam();
    EXPECT_EQ(platform::ParseLockPid(c.text), c.pid) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, LockPid, testing::ValuesIn(kLockPidCases), test::CaseName());

// ---- A stale lock replaced while its liveness is looked at ----

// The liveness check stands in for a slow kill(pid, 0): while it runs, the stale lock's holder
// is gone and its lock with it, and another program has made a fresh lock of its own.
struct SlowCheckCase {
    const char* name;
    bool replacedMeanwhile;  // the lock is made anew by a live process during the check
};

const SlowCheckCase kSlowChecks[] = {{"LockStillTheStaleOne", false},
                                     {"LockMadeAnewByALiveProcess", true}};

class StaleLockDuringASlowCheck : public PortHoldingTest,
                                  public testing::WithParamInterface<SlowCheckCase> {};

TEST_P(StaleLockDuringASlowCheck, RemovesOnlyTheFileFoundStale) {
    const SlowCheckCase& c = GetParam();
    const fs::path lock = LockFile();
    const long dead = DeadPid();
    std::ofstream(lock) << LockText(dead);
    const long live = ::getppid();
    int checks = 0;
    const platform::UucpLock taken =
        platform::TakeUucpLock(m_environment.LockDir(), m_peer.SlavePath(), [&](long pid) {
            ++checks;
            if (pid == dead && c.replacedMeanwhile) {
                fs::remove(lock);
                std::ofstream(lock) << LockText(live);
            }
            return platform::ProcessLives(pid);
        });
    if (c.replacedMeanwhile) {
        EXPECT_EQ(taken.outcome, platform::UucpLock::Outcome::HeldByOther);
        EXPECT_EQ(taken.owner, live);
        EXPECT_EQ(FileText(lock), LockText(live)) << "the live lock was removed";
        EXPECT_EQ(checks, 2) << "the new lock's holder was looked at too";
    } else {
        EXPECT_EQ(taken.outcome, platform::UucpLock::Outcome::Taken);
        EXPECT_EQ(FileText(lock), LockText(::getpid()));
        platform::ReleaseUucpLock(lock);
    }
    EXPECT_EQ(
        std::distance(fs::directory_iterator(m_environment.LockDir()), fs::directory_iterator()),
        c.replacedMeanwhile ? 1 : 0)
        << "a file was left beside the lock";
}

INSTANTIATE_TEST_SUITE_P(Checks, StaleLockDuringASlowCheck, testing::ValuesIn(kSlowChecks),
                         test::CaseName());

// ---- A lock that cannot be made ----

struct UnmadeLock {
    const char* name;
    void (*plant)(const fs::path& lockDir, const fs::path& lock);
    int sysError;
};

const UnmadeLock kUnmadeLocks[] = {
    {"MissingFolder",
     [](const fs::path&, const fs::path&) {
         ::setenv("VORN_LOCK_DIR", "/nonexistent/vorn-locks", 1);  // the environment restores it
     },
     ENOENT},
    {"DirectoryAtTheLocksName",
     [](const fs::path&, const fs::path& lock) { fs::create_directory(lock); }, EISDIR},
};

class UnmadeLockTest : public PortHoldingTest, public testing::WithParamInterface<UnmadeLock> {};

TEST_P(UnmadeLockTest, OpensThePortAndSaysWhyItHasNoLock) {
    const UnmadeLock& c = GetParam();
    c.plant(m_environment.LockDir(), LockFile());
    ASSERT_TRUE(Open());
    const CommStaleLock& missing = m_port.StaleLock();
    EXPECT_TRUE(missing.notMade);
    EXPECT_EQ(missing.sysError, c.sysError);
    const std::string said = DescribeStaleLock(missing);
    EXPECT_EQ(said, "the lock " + missing.file + " could not be made (" +
                        std::strerror(c.sysError) + "); the port is held without a lock");
    Close();
}

INSTANTIATE_TEST_SUITE_P(Locks, UnmadeLockTest, testing::ValuesIn(kUnmadeLocks), test::CaseName());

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
