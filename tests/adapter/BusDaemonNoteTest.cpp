// The daemon's note and the hint the other front ends make of it: only a strict "/dev/i2c-N"
// ever reaches the user, whatever a planted note holds, and reading one never hangs or follows
// a link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "adapter/BusDaemonNote.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"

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

INSTANTIATE_TEST_SUITE_P(BusDaemonNote, NoteTextTest, testing::ValuesIn(kNotes),
                         test::CaseName());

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

}  // namespace
}  // namespace vorn
