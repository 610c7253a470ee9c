// The path every real board takes: modem lines moved with TIOCMBIS/TIOCMBIC and the low-latency
// request, on pseudo-terminals given modem lines by the interposer (tests/support/ModemLines.cpp,
// linked into this program and preloaded into vorn-cli). The board sees DTR through it; the search,
// the close and the end at a signal run over it.
#include <fcntl.h>
#include <linux/serial.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "base/UniqueFd.h"
#include "sim/SimConfig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/RunningSim.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr std::chrono::seconds kRunLimit{30};
constexpr int kLowLatency = static_cast<int>(ASYNC_LOW_LATENCY);

// Names the test's terminals to the interposer and collects what it records, for one test.
class ModemLinesTest : public testing::Test {
  protected:
    void SetUp() override {
        m_record = fs::path(testing::TempDir()) /
                   ("vorn-modem-lines-" + std::to_string(::getpid()) + ".log");
        fs::remove(m_record);
        ::setenv("VORN_MODEM_LINES_LOG", m_record.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VORN_MODEM_LINES_PORTS");
        ::unsetenv("VORN_MODEM_LINES_LOG");
        ::unsetenv("LD_PRELOAD");
        fs::remove(m_record);
    }

    static void GiveModemLines(const std::string& path) {
        ::setenv("VORN_MODEM_LINES_PORTS", path.c_str(), 1);
    }
    // For the programs run as children.
    static void PreloadIntoChildren() {
        ::setenv("LD_PRELOAD", VORN_MODEM_LINES_LIBRARY, 1);
        // A sanitizer build's programs would refuse a library loaded before their runtime.
        const char* asan = ::getenv("ASAN_OPTIONS");
        const std::string options =
            std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }

    // The changes recorded on this terminal, without its path.
    Lines Record(const std::string& path) const {
        Lines lines;
        std::ifstream in(m_record);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(path + " ")) {
                lines.push_back(line.substr(path.size() + 1));
            }
        }
        return lines;
    }

    fs::path m_record;
};

// The interposer itself, on a bare terminal: the lines read back as set, the far end sees DTR as
// the speed, the program keeps seeing its own speed, and only changes are recorded.
TEST_F(ModemLinesTest, GivesATerminalModemLinesTheFarEndSeesAsItsSpeed) {
    test::PtyPeer peer;
    GiveModemLines(peer.SlavePath());
    const base::UniqueFd port(::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(port.IsValid());
    termios settings{};
    ASSERT_EQ(::tcgetattr(port.Get(), &settings), 0);
    ::cfsetspeed(&settings, B57600);
    ASSERT_EQ(::tcsetattr(port.Get(), TCSANOW, &settings), 0);
    const auto farSpeed = [&peer] {
        termios far{};
        EXPECT_EQ(::tcgetattr(peer.MasterFd(), &far), 0);
        return ::cfgetospeed(&far);
    };
    const auto lines = [&port] {
        int bits = 0;
        EXPECT_EQ(::ioctl(port.Get(), TIOCMGET, &bits), 0);
        return bits & (TIOCM_DTR | TIOCM_RTS);
    };

    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    EXPECT_EQ(lines(), TIOCM_DTR | TIOCM_RTS);
    ASSERT_EQ(::ioctl(port.Get(), TIOCMBIC, &dtr), 0);
    EXPECT_EQ(lines(), TIOCM_RTS);
    EXPECT_EQ(farSpeed(), B0) << "the far end does not see DTR drop";
    termios seen{};
    ASSERT_EQ(::tcgetattr(port.Get(), &seen), 0);
    EXPECT_EQ(::cfgetospeed(&seen), B57600) << "the program sees the far end's view of DTR";
    ASSERT_EQ(::ioctl(port.Get(), TIOCMBIC, &dtr), 0);  // no change: nothing recorded
    ASSERT_EQ(::ioctl(port.Get(), TIOCMBIS, &dtr), 0);
    EXPECT_EQ(farSpeed(), B57600);
    ASSERT_EQ(::ioctl(port.Get(), TIOCMBIC, &rts), 0);
    const int both = TIOCM_DTR | TIOCM_RTS;
    ASSERT_EQ(::ioctl(port.Get(), TIOCMSET, &both), 0);
    EXPECT_EQ(lines(), both);

    serial_struct info{};
    ASSERT_EQ(::ioctl(port.Get(), TIOCGSERIAL, &info), 0);
    info.flags |= kLowLatency;
    ASSERT_EQ(::ioctl(port.Get(), TIOCSSERIAL, &info), 0);
    ASSERT_EQ(::ioctl(port.Get(), TIOCGSERIAL, &info), 0);
    EXPECT_NE(info.flags & kLowLatency, 0);

    EXPECT_EQ(Record(peer.SlavePath()),
              (Lines{"dtr off", "dtr on", "rts off", "rts on", "low-latency on"}));
}

TEST_F(ModemLinesTest, ATerminalNotNamedKeepsItsOwnAnswers) {
    test::PtyPeer peer;
    const base::UniqueFd port(::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(port.IsValid());
    const int dtr = TIOCM_DTR;
    EXPECT_NE(::ioctl(port.Get(), TIOCMBIC, &dtr), 0) << "a pseudo-terminal has no modem lines";
    EXPECT_TRUE(Record(peer.SlavePath()).empty());
}

// The adapter's search pulses DTR with TIOCMBIC/TIOCMBIS and the board answers the pulse; the
// close drops DTR the same way, never by the hang-up.
TEST_F(ModemLinesTest, TheSearchAndTheCloseMoveDtrOverTheModemLines) {
    test::PortEnvironment ports;
    test::RunningSim board;
    ports.Set(1, board.SlavePath());
    GiveModemLines(board.SlavePath());
    {
        CBusAdapter adapter;
        ASSERT_TRUE(adapter.IsFound()) << "the board did not see the DTR pulse";
        EXPECT_TRUE(adapter.SendStart());
        EXPECT_TRUE(adapter.SendStop());
    }
    ASSERT_TRUE(board.WaitForLog("close"));

    const Lines record = Record(board.SlavePath());
    // The board parks its line at speed 0 while nobody holds it: the set-up's speed raises the
    // lines, as on a UART, the search pulses DTR, the close drops it, and the restore of the
    // parked speed drops what is left.
    EXPECT_EQ(record, (Lines{"low-latency on", "dtr on", "rts on", "dtr off", "dtr on", "dtr off",
                             "hang-up", "rts off"}));
    const auto log = board.LogLines();
    const auto pulse = std::find(log.begin(), log.end(), "dtr-pulse");
    const auto drop = std::find(log.begin(), log.end(), "dtr-drop");
    ASSERT_NE(pulse, log.end());
    ASSERT_NE(drop, log.end()) << "the board did not see DTR drop at the close";
    EXPECT_LT(pulse, drop);
    EXPECT_LT(drop, std::find(log.begin(), log.end(), "close"));
}

// vorn-cli with the interposer preloaded, ended by a signal in the middle of a scan: the search
// pulses DTR over the modem lines, and the end drops it the same way before the port closes.
TEST_F(ModemLinesTest, VornCliEndedByASignalDropsDtrOverTheModemLines) {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;  // every probe waits out its time-out
    config.faultCodes = {0xA1};
    test::PortEnvironment ports;
    test::RunningSim board(config);
    ports.Set(1, board.SlavePath());
    GiveModemLines(board.SlavePath());
    PreloadIntoChildren();

    test::ChildProcess cli({VORN_CLI_PATH, "scan"});
    ASSERT_TRUE(board.WaitForLog([](const std::string& line) { return line.starts_with("cmd a1"); },
                                 kRunLimit));
    cli.Signal(SIGTERM);
    const auto status = cli.WaitForExit(kRunLimit);
    ASSERT_TRUE(status && WIFEXITED(*status)) << cli.ErrorOutput();
    ASSERT_TRUE(board.WaitForLog("close"));

    const Lines record = Record(board.SlavePath());
    ASSERT_GE(record.size(), 5u) << testing::PrintToString(record);
    EXPECT_EQ(Lines(record.begin(), record.begin() + 5),
              (Lines{"low-latency on", "dtr on", "rts on", "dtr off", "dtr on"}))
        << "the search did not pulse DTR over the modem lines";
    EXPECT_EQ(record[5], "dtr off") << "the end did not drop DTR over the modem lines";
    const auto log = board.LogLines();
    const auto drop = std::find(log.begin(), log.end(), "dtr-drop");
    ASSERT_NE(drop, log.end());
    EXPECT_LT(drop, std::find(log.begin(), log.end(), "close"));
}

}  // namespace
}  // namespace vorn
