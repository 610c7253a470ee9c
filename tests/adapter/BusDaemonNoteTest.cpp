// The daemon's note and the hint the other front ends make of it: only a strict "/dev/i2c-N"
// ever reaches the user, whatever a planted note holds, and reading one never hangs or follows
// a link.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "adapter/BusAdapter.h"
#include "adapter/BusDaemonNote.h"
#include "adapter/SearchReport.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using vorn::test::PrintTo;

struct NoteCase {
    const char* name;
    std::string text;
    std::optional<unsigned long> bus;
};

const NoteCase kNotes[] = {
    {"AsWritten", "/dev/i2c-5\n", 5},
    {"WithoutNewline", "/dev/i2c-12", 12},
    {"Zero", "/dev/i2c-0\n", 0},
    {"SevenDigits", "/dev/i2c-1048575\n", 1048575},
    {"EightDigits", "/dev/i2c-10485750\n", std::nullopt},
    {"LeadingZero", "/dev/i2c-05\n", std::nullopt},
    {"Sign", "/dev/i2c-+5\n", std::nullopt},
    {"NoNumber", "/dev/i2c-\n", std::nullopt},
    {"OtherPath", "/tmp/i2c-5\n", std::nullopt},
    {"TextAfter", "/dev/i2c-5 or run rm -rf\n", std::nullopt},
    {"TwoLines", "/dev/i2c-5\n/dev/i2c-6\n", std::nullopt},
    {"EscapeSequence", "/dev/i2c-5\x1b[2J", std::nullopt},
    {"Empty", "", std::nullopt},
};

class NoteTextTest : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteTextTest, OnlyAStrictNodeName) {
    EXPECT_EQ(ParseBusDaemonNote(GetParam().text), GetParam().bus);
}

INSTANTIATE_TEST_SUITE_P(BusDaemonNote, NoteTextTest, testing::ValuesIn(kNotes), test::CaseName());

TEST(BusDaemonNoteTest, WrittenTextReadsBack) {
    for (const unsigned long bus : {0ul, 5ul, 1048575ul}) {
        EXPECT_EQ(ParseBusDaemonNote(BusDaemonNoteText(bus)), bus);
    }
}

// This process stands for the daemon: its note is the one a front end finds for its pid.
class DaemonHintTest : public testing::Test {
  protected:
    fs::path NoteOfThisProcess() const {
        return fs::path(m_ports.LockDir()) / ("vorn-i2cd." + std::to_string(::getpid()));
    }
    std::string Hint() const { return BusDaemonHint(::getpid(), "vorn-i2cd"); }

    test::PortEnvironment m_ports;  // the lock folder is the test's own
};

TEST_F(DaemonHintTest, NamesTheNodeOfTheDaemonThatHoldsThePort) {
    ASSERT_TRUE(WriteBusDaemonNote(5));
    EXPECT_EQ(Hint(), "held by vorn-i2cd: use /dev/i2c-5");
    EXPECT_EQ(BusDaemonHint(::getpid(), "vorn-cli"), "");  // another holder: no daemon at all
    RemoveBusDaemonNote();
    EXPECT_FALSE(fs::exists(NoteOfThisProcess()));
    EXPECT_EQ(Hint(), "held by vorn-i2cd");
}

TEST_F(DaemonHintTest, APlantedNoteGivesNoMoreThanTheBareHint) {
    std::ofstream(NoteOfThisProcess()) << "/dev/i2c-5; see http://example.invalid\n";
    EXPECT_EQ(Hint(), "held by vorn-i2cd");
    fs::remove(NoteOfThisProcess());
    std::ofstream(NoteOfThisProcess()) << std::string(100000, '7');
    EXPECT_EQ(Hint(), "held by vorn-i2cd");
}

TEST_F(DaemonHintTest, NoFifoLinkOrFolderIsFollowed) {
    const fs::path target = fs::path(m_ports.LockDir()) / "elsewhere";
    std::ofstream(target) << "/dev/i2c-9\n";
    fs::create_symlink(target, NoteOfThisProcess());
    EXPECT_EQ(Hint(), "held by vorn-i2cd");
    fs::remove(NoteOfThisProcess());
    ASSERT_EQ(::mkfifo(NoteOfThisProcess().c_str(), 0644), 0);
    EXPECT_EQ(Hint(), "held by vorn-i2cd");  // returns at once: a FIFO is never opened to block
    fs::remove(NoteOfThisProcess());
    fs::create_directory(NoteOfThisProcess());
    EXPECT_EQ(Hint(), "held by vorn-i2cd");
}

TEST_F(DaemonHintTest, AnotherUsersNoteIsIgnored) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a note of another user's takes root to make";
    }
    ASSERT_TRUE(WriteBusDaemonNote(5));
    ASSERT_EQ(::chown(NoteOfThisProcess().c_str(), 65534, 65534), 0);
    EXPECT_EQ(Hint(), "held by vorn-i2cd");
    RemoveBusDaemonNote();
}

// A process named vorn-i2cd that holds the simulator's port by its lock, with its note beside.
TEST(BusDaemonSearchTest, TheSearchNamesTheDaemonsNode) {
    test::PortEnvironment ports;
    test::RunningSim sim;
    ports.Set(1, sim.SlavePath());
    const pid_t daemon = ::fork();
    ASSERT_GE(daemon, 0);
    if (daemon == 0) {
        ::prctl(PR_SET_NAME, "vorn-i2cd");
        ::pause();
        ::_exit(0);
    }
    // The child names itself before the search looks at it.
    for (int i = 0; i < 500; ++i) {
        std::ifstream comm("/proc/" + std::to_string(daemon) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "vorn-i2cd") {
            break;
        }
        ::usleep(2000);
    }
    std::string device = fs::canonical(sim.SlavePath()).string().substr(5);  // below /dev/
    std::replace(device.begin(), device.end(), '/', '_');
    const fs::path lock = fs::path(ports.LockDir()) / ("LCK.." + device);
    char pid[16];
    std::snprintf(pid, sizeof pid, "%10ld\n", static_cast<long>(daemon));
    std::ofstream(lock) << pid;
    std::ofstream(fs::path(ports.LockDir()) / ("vorn-i2cd." + std::to_string(daemon)))
        << "/dev/i2c-7\n";

    const CBusAdapter adapter(SearchRequest{"COM1", {}});
    const std::string message = NoAdapterMessage(adapter);
    const std::string busy = BusyPortsText(adapter);
    ::kill(daemon, SIGKILL);
    ::waitpid(daemon, nullptr, 0);
    EXPECT_FALSE(adapter.IsFound());
    EXPECT_NE(message.find("busy (locked by process " + std::to_string(daemon) +
                           "); held by vorn-i2cd: use /dev/i2c-7"),
              std::string::npos)
        << message;
    EXPECT_EQ(busy, "COM1 (" + sim.SlavePath() +
                        ") is held by vorn-i2cd: use /dev/i2c-7 (process " +
                        std::to_string(daemon) + ")");
}

}  // namespace
}  // namespace vorn
