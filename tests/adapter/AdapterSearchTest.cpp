// The search for the adapter on COM1..COM4 and the port's lifetime, against virtual boards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adapter/BusAdapter.h"
#include "adapter/SearchReport.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/RunningSim.h"

namespace vorn {
namespace {

using Lines = std::vector<std::string>;

// Changes nothing but the identification; the command settings keep their defaults, so a board
// that is found in spite of the fault still answers commands as usual.
sim::SimConfig BoardWithIdent(sim::IdentFault fault) {
    sim::SimConfig config;
    config.identFault = fault;
    return config;
}

// Compares whole lines, so "open" matches just a line that is exactly that. Commands carry their
// bytes in the line and have to be counted by prefix instead.
long Count(const Lines& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// What a board saw of one search that tried its port and gave up on it.
void ExpectTriedAndClosed(const Lines& lines) {
    // Stops this helper before front() and back() would touch an empty vector; the calling test
    // goes on. Callers wait for "close" in the log first, or the last line could still be an
    // earlier event.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "open");
    EXPECT_EQ(Count(lines, "dtr-pulse"), 1);
    EXPECT_EQ(lines.back(), "close");
}

TEST(AdapterSearch, SkipsMissingAndSilentPortsAndStopsAtTheFirstThatAnswers) {
    test::PortEnvironment ports;  // COM1 stays missing
    test::RunningSim silent(BoardWithIdent(sim::IdentFault::Silent));
    test::RunningSim board;
    test::RunningSim unused;
    ports.Set(2, silent.SlavePath());
    ports.Set(3, board.SlavePath());
    ports.Set(4, unused.SlavePath());

    CBusAdapter adapter;
    EXPECT_TRUE(adapter.IsFound());
    EXPECT_STREQ(adapter.PortName(), "COM3");
    EXPECT_EQ(std::string(adapter.Ident().begin(), adapter.Ident().end()), "VORN 2-Wire Sim 1.0");

    // One attempt for each port tried, in port order, so index 0 is COM1 and index 2 is COM3. The
    // size is asserted because the lines below index up to 2.
    ASSERT_EQ(adapter.Attempts().size(), 3u);
    EXPECT_EQ(adapter.Attempts()[0].outcome, PortOutcome::NotOpened);
    EXPECT_EQ(adapter.Attempts()[0].openFailure.reason, CommOpenFailure::Missing);
    EXPECT_EQ(adapter.Attempts()[1].outcome, PortOutcome::NoAnswer);
    EXPECT_EQ(adapter.Attempts()[2].outcome, PortOutcome::Found);
    EXPECT_EQ(adapter.Attempts()[2].devicePath, board.SlavePath());

    // The board logs on its own thread, so the close may appear there a little after the search
    // has moved on.
    ASSERT_TRUE(silent.WaitForLog("close"));
    ExpectTriedAndClosed(silent.LogLines());
    EXPECT_EQ(Count(silent.LogLines(), "ident -"), 1);
    const Lines seen = board.LogLines();
    EXPECT_EQ(seen.front(), "open");
    EXPECT_EQ(Count(seen, "close"), 0);
    EXPECT_EQ(Count(unused.LogLines(), "open"), 0) << "COM4 was opened after the adapter was found";
}

TEST(AdapterSearch, TheFirstOfTwoAdaptersIsUsedAndTheSecondNeverOpened) {
    test::PortEnvironment ports;
    test::RunningSim first;
    test::RunningSim second;
    ports.Set(1, first.SlavePath());
    ports.Set(2, second.SlavePath());

    CBusAdapter adapter;
    EXPECT_TRUE(adapter.IsFound());
    EXPECT_STREQ(adapter.PortName(), "COM1");
    EXPECT_EQ(adapter.Attempts().size(), 1u);
    // An empty log means not even an "open" line: the search ended at COM1 without touching COM2.
    EXPECT_TRUE(second.LogLines().empty());
}

TEST(AdapterSearch, OneZeroByteIsAnAnswer) {
    test::PortEnvironment ports;
    test::RunningSim board(BoardWithIdent(sim::IdentFault::ZeroByte));
    ports.Set(1, board.SlavePath());

    CBusAdapter adapter;
    EXPECT_TRUE(adapter.IsFound());
    // The length decides, not the content: read as a C string, this identification would be empty
    // and the board would count as silent.
    ASSERT_EQ(adapter.Ident().size(), 1u);
    EXPECT_EQ(adapter.Ident()[0], 0x00);
}

TEST(AdapterSearch, AnIdentificationOverNineteenBytesIsCutAndItsTailNeverTakenForAReply) {
    test::PortEnvironment ports;
    test::RunningSim board(BoardWithIdent(sim::IdentFault::TooLong));
    ports.Set(1, board.SlavePath());

    CBusAdapter adapter;
    ASSERT_TRUE(adapter.IsFound());
    EXPECT_EQ(adapter.Ident().size(), protocol::kIdentMaxLength);
    // The tail still waits in the input; the command's purge drops it before the reply is read.
    EXPECT_TRUE(adapter.SendStart());
    // B0 is the status of the start command itself; a leftover byte of the identification taken
    // for the reply would show up here.
    EXPECT_EQ(adapter.LastExchange().reply[0], 0xB0);
}

TEST(AdapterSearch, NotFoundLeavesNoPortOpenAndEveryCommandFailsAtOnce) {
    test::PortEnvironment ports;
    test::RunningSim silent(BoardWithIdent(sim::IdentFault::Silent));
    // The silent board sits on the last port, so the search has to go through all four, and its
    // attempt is the one at index 3.
    ports.Set(4, silent.SlavePath());

    CBusAdapter adapter;
    EXPECT_FALSE(adapter.IsFound());
    EXPECT_STREQ(adapter.PortName(), "");
    ASSERT_EQ(adapter.Attempts().size(), 4u);
    EXPECT_EQ(adapter.Attempts()[3].outcome, PortOutcome::NoAnswer);
    ASSERT_TRUE(silent.WaitForLog("close"));

    // The clock starts after the search, so the 30 ms cover the five commands alone. Waiting for
    // even one reply would break the limit: a silent board costs a two-byte read at least 80 ms.
    const auto start = std::chrono::steady_clock::now();
    // Starts at 0, so finding the command byte in it later proves that ReadByte writes to the
    // caller's place even when no port is open.
    std::uint8_t byte = 0;
    EXPECT_FALSE(adapter.SendStart());
    EXPECT_FALSE(adapter.WriteByte(0xA0));
    EXPECT_FALSE(adapter.ReadByte(byte, protocol::kAck));
    EXPECT_EQ(byte, protocol::kCmdRead);  // the command byte still stands in the buffer
    EXPECT_FALSE(adapter.SendStop());
    EXPECT_FALSE(adapter.ResetBus());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // Kept in one vector, so both iterators below belong to the same one and both counts judge the
    // same moment.
    const Lines seen = silent.LogLines();
    EXPECT_EQ(Count(seen, "open"), 1);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& line) { return line.starts_with("cmd "); }),
              0);
}

TEST(AdapterSearch, DestructionClosesTheFoundPortOnceAndDropsDtr) {
    test::PortEnvironment ports;
    test::RunningSim board;
    ports.Set(1, board.SlavePath());
    {
        // Lives in its own block, so that the destructor runs at the closing brace while the board
        // is still there to log it.
        CBusAdapter adapter;
        ASSERT_TRUE(adapter.IsFound());
        EXPECT_EQ(Count(board.LogLines(), "close"), 0);
    }
    ASSERT_TRUE(board.WaitForLog("close"));
    // Counted before the test opens the line itself, as that open and close could end up in the
    // same log.
    EXPECT_EQ(Count(board.LogLines(), "close"), 1);

    // Nobody holds the line now; its settings show the output speed at B0: DTR is down.
    const int fd = ::open(board.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(fd, &settings), 0);
    // A pseudo-terminal has no modem lines to ask for, so the stored speed is the evidence. The
    // settings outlast the close because the board still holds the master side.
    EXPECT_EQ(::cfgetospeed(&settings), B0);
    ::close(fd);
}

TEST(AdapterSearch, AnAdapterOnlyOnComFiveIsNotFound) {
    test::PortEnvironment ports;
    test::RunningSim board;
    ::setenv("VORN_COM5", board.SlavePath().c_str(), 1);
    // The whole search runs in the constructor, so the variable is needed for this line alone; it
    // is removed before anything is judged, so it does not reach later tests in the process.
    CBusAdapter adapter;
    ::unsetenv("VORN_COM5");
    EXPECT_FALSE(adapter.IsFound());
    EXPECT_TRUE(board.LogLines().empty());
}

TEST(AdapterSearch, AGivenPortIsTheOnlyOneTried) {
    test::PortEnvironment ports;
    test::RunningSim board;
    // The same board is also COM1, so the name reported below tells the two ways apart: it must be
    // the given path, not "COM1".
    ports.Set(1, board.SlavePath());
    CBusAdapter adapter(board.SlavePath().c_str());
    EXPECT_TRUE(adapter.IsFound());
    EXPECT_EQ(adapter.PortName(), board.SlavePath());
    ASSERT_EQ(adapter.Attempts().size(), 1u);
}

TEST(AdapterSearch, TwoAdaptersOfOneProcessHoldTwoBoardsAndNeverShareOne) {
    test::PortEnvironment ports;
    test::RunningSim board;
    test::RunningSim other;
    ports.Set(1, board.SlavePath());
    ports.Set(2, other.SlavePath());
    {
        CBusAdapter first;
        ASSERT_TRUE(first.IsFound());
        EXPECT_STREQ(first.PortName(), "COM1");
        CBusAdapter second;
        ASSERT_TRUE(second.IsFound());
        EXPECT_STREQ(second.PortName(), "COM2");
        ASSERT_EQ(second.Attempts().size(), 2u);
        // The second search does try COM1, but fails at the lock and goes on to COM2. The lock's
        // owner is this very process, since both adapters live in it.
        EXPECT_EQ(second.Attempts()[0].openFailure.reason, CommOpenFailure::Locked)
            << "the first adapter's port was taken again";
        EXPECT_EQ(second.Attempts()[0].openFailure.lockOwner, ::getpid());
        // The commands alternate, so both boards are between start and stop at the same time, and
        // each must get its reply from its own line.
        EXPECT_TRUE(first.SendStart()) << "the first one still holds its port";
        EXPECT_TRUE(second.SendStart());
        EXPECT_TRUE(first.SendStop());
        EXPECT_TRUE(second.SendStop());
    }
    ASSERT_TRUE(board.WaitForLog("close"));
    ASSERT_TRUE(other.WaitForLog("close"));
    // Read before the next search, which opens COM1 again and would raise the count to 2.
    EXPECT_EQ(Count(board.LogLines(), "open"), 1) << "the second adapter opened the port again";

    const CBusAdapter later;  // both gone, COM1 is free again
    EXPECT_TRUE(later.IsFound());
    EXPECT_STREQ(later.PortName(), "COM1");
}

// The open's own checks (the look at every process's session) run inside the pause before the
// pulse, never shortening it: the board still gets its 50 ms from the open.
TEST(AdapterSearch, ThePulseComesNoSoonerThanFiftyMillisecondsAfterTheOpen) {
    using Clock = std::chrono::steady_clock;
    test::PortEnvironment ports;
    test::PtyPeer silent;
    // Switched on before the search begins, since the watch needs the set-up as its first event to
    // recognise the pulse.
    silent.ReportLineEvents();
    ports.Set(1, silent.SlavePath());
    // Written by this thread and read by the watch, hence atomic. The pulse needs no such care:
    // the watch alone writes it, and it is read here only after the join.
    std::atomic<bool> searching = true;
    std::optional<Clock::time_point> pulse;
    // As the board sees the search: the set-up, a purge, and the next settings change is the
    // pulse (the kernel may report purge and pulse together). Each change is reported as it
    // comes, however short the pulse; the watch ends when the search lets go of the line.
    std::thread watch([&] {
        bool setUp = false;
        bool purged = false;
        while (searching && !pulse) {
            // The short wait lets the loop look at the searching flag again at least every 20 ms
            // or so when the line is quiet.
            const auto event = silent.NextLineEvent(std::chrono::milliseconds(20));
            if (!event) {
                continue;
            }
            if (event->hangUp) {
                return;
            }
            // Both flags still describe earlier events here, so the set-up itself never passes for
            // the pulse. Set-up, purge, change gives the pulse at the third event; set-up, then
            // purge and change together, gives it at the second.
            if (setUp && (purged || event->purge) && event->settingsChanged) {
                pulse = event->seen;
            }
            // Must come before the set-up flag is updated: a purge reported together with the
            // set-up is then not counted, and the next settings change is not mistaken for the
            // pulse.
            purged = purged || (setUp && event->purge);
            setUp = setUp || event->settingsChanged;
        }
    });
    // Taken before the adapter exists, so the measured time includes the whole way from the open
    // to the pulse.
    const Clock::time_point begun = Clock::now();
    {
        const CBusAdapter adapter;
        EXPECT_FALSE(adapter.IsFound());
    }
    // Ends the watch even if no hang-up was reported; without it the join could wait forever when
    // no pulse was seen either.
    searching = false;
    watch.join();
    ASSERT_TRUE(pulse) << "no pulse seen";
    EXPECT_GE(*pulse - begun, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace vorn
