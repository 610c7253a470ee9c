// Lock files planted in the lock folder, lock texts, a stale lock replaced during its liveness
// check, and locks that cannot be made: the port still opens or is refused as the lock says.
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

}  // namespace
}  // namespace vorn
