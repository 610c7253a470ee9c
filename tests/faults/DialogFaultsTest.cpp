// The dialog's handlers against a board that vanishes: the failure box comes once, the next press
// searches again (a flooded line and stale replies: DialogStaleInputTest.cpp; late replies and odd
// identifications: DialogLateReplyTest.cpp).
#include <time.h>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/faults/BoxCaptions.h"
#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using vorn::test::PrintTo;

// The most one exchange may take: the caller's waits for its write and its reply.
constexpr milliseconds kExchangeBound{100 + 100};
constexpr int kCpuShareDivisor = 4;
constexpr milliseconds kCpuAllowance{100};  // the boxes and the fields cost a little CPU

nanoseconds ThreadCpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

const QString kDisconnected = QStringLiteral("Board Disconnected");
const QString kDisconnectedBox = QStringLiteral(
    "The VORN Board Was Disconnected\n\nPlug it in again; the next button pressed searches for "
    "it.");
const QString kNotFound = QStringLiteral("VORN Board Not Found");

// A board whose serial device goes away at the first command of the press.
sim::SimConfig GoesAwayAtOnce() {
    sim::SimConfig config;
    config.disconnectAfter = 0;
    return config;
}

struct GoneCase {
    const char* name;
    const char* button;
};

class BoardGone : public testing::TestWithParam<GoneCase> {};

TEST_P(BoardGone, APressSaysTheBoardWasDisconnectedOnceAndTheNextSearchesAgain) {
    // The board under a name of the test's own, as udev names a converter: a terminal number
    // freed by the unplug may go at once to a test running beside this one.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::filesystem::path link = scratch.filePath(QStringLiteral("ttyVORN")).toStdString();
    const vorn::test::RunningSim board(GoesAwayAtOnce());
    std::filesystem::create_symlink(board.SlavePath(), link);
    DialogHarness harness(link.string());
    ASSERT_TRUE(harness.Adapter().IsFound());
    harness.SetText("IDC_ADDRESS", QStringLiteral("A0"));
    harness.SetText("IDC_WRITE_DATA1", QStringLiteral("0102030405060708"));
    harness.SetText("IDC_WRITE_DATA2", QStringLiteral("0102"));
    harness.SetText("IDC_ACK_COUNT", QStringLiteral("08"));
    const auto wallStart = std::chrono::steady_clock::now();
    const nanoseconds cpuStart = ThreadCpu();
    harness.Click(GetParam().button);
    const auto wall = std::chrono::steady_clock::now() - wallStart;
    const nanoseconds cpu = ThreadCpu() - cpuStart;
    // One box however many exchanges the press had left, and nothing else said after it.
    EXPECT_EQ(harness.TakeBoxTexts(), (BoxTexts{{kDisconnectedBox, kError}}));
    EXPECT_EQ(harness.Text("IDC_STATUS"), kDisconnected);
    EXPECT_LT(wall, kExchangeBound * 2);
    EXPECT_LT(cpu, wall / kCpuShareDivisor + kCpuAllowance);
    ASSERT_TRUE(board.WaitForLog("disconnect"));
    std::filesystem::remove(link);

    // The board's device is no more: the next press searches, finds nothing and sends nothing.
    harness.Click(GetParam().button);
    EXPECT_EQ(harness.TakeBoxTexts(), (BoxTexts{{kNotFound, kThisProgram}}));
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Board Not Found"));
    EXPECT_TRUE(harness.Dialog().isEnabled());
}

const GoneCase kGoneCases[] = {
    {"Start", "IDC_START"},
    {"Stop", "IDC_STOP"},
    {"WriteAddr", "IDC_WRITE_ADDR"},
    {"ReadAddr", "IDC_READ_ADDR"},
    {"WriteBytes1", "IDC_WRITE_BYTES1"},
    {"WriteBytes2", "IDC_WRITE_BYTES2"},
    {"ReadNack", "IDC_READ_NACK"},
    {"ReadAck", "IDC_READ_ACK"},
    {"ResetBus", "IDC_RESET_BUS"},
    {"FindDevices", "IDC_FIND_DEVICES"},
};

INSTANTIATE_TEST_SUITE_P(Handlers, BoardGone, testing::ValuesIn(kGoneCases),
                         vorn::test::CaseName());

TEST(DialogFaults, ABoardPluggedInAgainUnderTheSameNameIsFoundByTheNextPress) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::filesystem::path link = scratch.filePath(QStringLiteral("ttyVORN")).toStdString();
    sim::SimConfig unplugged;
    unplugged.disconnectAfter = 1;
    auto first = std::make_unique<vorn::test::RunningSim>(unplugged);
    std::filesystem::create_symlink(first->SlavePath(), link);
    DialogHarness harness(link.string());
    ASSERT_TRUE(harness.Adapter().IsFound());

    harness.Click("IDC_START");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Start"));
    harness.Click("IDC_STOP");
    EXPECT_EQ(harness.TakeBoxTexts(), (BoxTexts{{kDisconnectedBox, kError}}));
    ASSERT_TRUE(first->WaitForLog("disconnect"));
    first.reset();

    // Plugged in again: the same name now leads to another device.
    const vorn::test::RunningSim second;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.SlavePath(), link);
    QSignalSpy statuses(harness.Field("IDC_STATUS"), &QLineEdit::textChanged);
    harness.Click("IDC_START");
    EXPECT_TRUE(harness.TakeBoxTexts().empty());
    ASSERT_EQ(statuses.count(), 2);
    EXPECT_EQ(statuses.at(0).at(0).toString(),
              QStringLiteral("Welcome to VORN, COM Port Initialized"));
    EXPECT_EQ(statuses.at(1).at(0).toString(), QStringLiteral("Start")) << "the press went on";
    EXPECT_TRUE(second.WaitForLog("cmd a0 00 -> b0"));
    // And the board goes on answering the presses that follow.
    harness.Click("IDC_STOP");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Stop"));
    EXPECT_TRUE(second.WaitForLog("cmd a3 00 -> b3"));
}

}  // namespace
}  // namespace vorn::ui::test
