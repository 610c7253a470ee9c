// The board served on a real pseudo-terminal: identification, commands, the EEPROM, pacing and the
// log (its faults and disconnects: VirtualAdapterFaultsTest.cpp).
#include "sim/VirtualAdapter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "sim/Bus.h"
#include "sim/Eeprom.h"
#include "sim/Pacer.h"
#include "sim/TemperatureSensor.h"
#include "tests/sim/BoardOnWire.h"
#include "tests/sim/SimClient.h"
#include "tests/support/CaseName.h"
#include "tests/support/RunningSim.h"

namespace vorn::sim {
namespace {

using test::SimClient;
using vorn::test::PrintTo;
using vorn::test::RunningSim;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

using test::kIdent;
using test::kQuiet;
using test::WithFault;

// The steps of Identify are done by hand to fit a check between the purge and the pulse. The
// client lives in an inner block, because its destructor brings about the close that the log is
// checked for afterwards.
TEST(VirtualAdapterTest, IdentifiesOnlyAfterThePulseAndServesCommands) {
    RunningSim sim;
    {
        SimClient client(sim.SlavePath());
        ASSERT_TRUE(client.IsOpen());
        std::this_thread::sleep_for(test::kSettleAfterOpen);
        client.Purge();
        EXPECT_TRUE(client.Read(1, kQuiet).empty()) << "nothing before the DTR pulse";
        client.PulseDtr();
        EXPECT_EQ(client.Read(test::kIdentReadLength, test::kIdentTimeout), kIdent);

        EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
        // A write to the EEPROM one byte at a time: device address, word address, data. Each byte
        // is a command of its own with its own status.
        EXPECT_EQ(client.Command(kCmdWrite, 0xA0, 1), Bytes{0xB1});
        EXPECT_EQ(client.Command(kCmdWrite, 0x10, 1), Bytes{0xB1});
        EXPECT_EQ(client.Command(kCmdWrite, 0x5A, 1), Bytes{0xB1});
        EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
        EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
        // No device answers at d2, so the address gets a NACK where a0 got b1. The reset then has
        // to work from this unfinished transaction.
        EXPECT_EQ(client.Command(kCmdWrite, 0xD2, 1), Bytes{kStatusNack}) << "absent address";
        EXPECT_EQ(client.Command(kCmdReset, 0, 1), Bytes{0xB4});
    }
    // Fatal and first: once the close is logged, the session's earlier lines are there as well,
    // and taking five of them is within the vector.
    ASSERT_TRUE(sim.WaitForLog("close"));
    const auto lines = sim.LogLines();
    const std::vector<std::string> opening(lines.begin(), lines.begin() + 5);
    // The first purge and the pulse are the test's own steps; the second purge is the one at the
    // start of the first Command.
    EXPECT_EQ(opening,
              (std::vector<std::string>{
                  "open", "purge", "dtr-pulse",
                  "ident 56 4f 52 4e 20 32 2d 57 69 72 65 20 53 69 6d 20 31 2e 30", "purge"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "cmd a1 d2 -> e1"), lines.end());
    EXPECT_EQ(lines.back(), "close");
}

TEST(VirtualAdapterTest, EveryOpenIsIdentifiedWhateverTheProgramDoesAtOpen) {
    RunningSim sim;
    // Each entry gives clearLocalFlags, then purgeAfterSetup. The plain variant is repeated at the
    // end, so that it also runs after a session that cleared the local flags and purged.
    const test::ClientOptions variants[] = {
        {false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& options : variants) {
        // Closed at the end of each pass. It has to be, since its exclusive flag would keep the
        // next client out.
        SimClient client(sim.SlavePath(), options);
        EXPECT_EQ(client.Identify(), kIdent) << "clear local flags " << options.clearLocalFlags
                                             << ", purge at open " << options.purgeAfterSetup;
        EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
    }
    // Takes a new copy of the log at each call, so the count can grow while the wait below goes
    // on.
    const auto closes = [&sim] {
        const auto lines = sim.LogLines();
        return std::count(lines.begin(), lines.end(), "close");
    };
    // Waits for the number of closes: waiting for the text alone would be satisfied by the first
    // session's line. std::ssize is signed, as the result of std::count is.
    ASSERT_TRUE(
        sim.WaitForLog([&](const std::string&) { return closes() == std::ssize(variants); }));
    const auto lines = sim.LogLines();
    // One open and one pulse for each session: the set-up and the speed change at the close must
    // not be taken for further ones.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "open"), std::ssize(variants));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "dtr-pulse"), std::ssize(variants));
}

// While the board waits out a late reply it reads nothing: a second holder and the identified
// one close, and a new program opens and sets the line up. The kernel merges the two closes
// into one event, so a board that counted the events would still take the first session for
// open and never answer the new program's DTR pulse.
TEST(VirtualAdapterTest, ANewProgramIsIdentifiedAfterClosesWhoseEventsWereMerged) {
    // Limited to stop, so that the identifications and the new program's start are answered
    // without the delay.
    SimConfig config = WithFault(CommandFault::Late, {kCmdStop});
    // Has to outlast the kQuiet sleep, both closes and the new open, all of which must fall inside
    // the board's wait.
    config.lateReply = milliseconds(600);
    RunningSim sim(config);
    // Opened first: the identified program's exclusive flag would keep it out.
    const int second = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(second, 0);
    // The board must have seen the second holder before the other program comes, or the two opens
    // might not be told apart.
    ASSERT_TRUE(sim.WaitForLog("open"));
    SimClient first(sim.SlavePath());
    ASSERT_EQ(first.Identify(), kIdent);
    // Send returns at once and leaves the board in its wait; Command would stay to read the reply.
    first.Send(kCmdStop, 0);
    std::this_thread::sleep_for(kQuiet);  // the board is in the late reply's wait
    // Also clears the exclusive flag, without which the next open could be refused.
    first.Close();
    ::close(second);
    SimClient next(sim.SlavePath());
    // The next program is already open while the board still waits. Once this line is logged the
    // wait is over, and Identify's purge discards the late b3 if it reached the new program's
    // input.
    ASSERT_TRUE(sim.WaitForLog("cmd a3 00 -> b3 (late)"));
    EXPECT_EQ(next.Identify(), kIdent) << "the board still serves the closed programs";
    EXPECT_EQ(next.Command(kCmdStart, 0, 1), Bytes{0xB0});
    const auto lines = sim.LogLines();
    // One for the first program and one for the next; the second holder never pulsed the line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "dtr-pulse"), 2);
}

// Without inotify the board sees only whether someone holds the slave now: it still notices every
// open and close that are apart by more than its look.
TEST(VirtualAdapterTest, NoticesOpensAndClosesFromTheHangUpFlagAlone) {
    SimConfig config;
    config.watchSlaveNode = false;
    RunningSim sim(config);
    // The second round shows that the board noticed the first close: otherwise it would take the
    // new client for the old session and not log another open.
    for (int open = 1; open <= 2; ++open) {
        {
            SimClient client(sim.SlavePath());
            EXPECT_EQ(client.Identify(), kIdent) << "open " << open;
            EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
        }
        // The next open must wait for this. A close and an open between two looks would appear as
        // one unbroken session.
        ASSERT_TRUE(sim.WaitForLog([&](const std::string&) {
            const auto lines = sim.LogLines();
            return std::count(lines.begin(), lines.end(), "close") == open;
        }));
    }
    const auto lines = sim.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "open"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "dtr-pulse"), 2);
}

TEST(VirtualAdapterTest, EepromIsBusyAfterAPageWriteAndKeepsItsDataAcrossOpens) {
    SimConfig config;
    // Long enough that the busy NACK right after the write cannot be missed on a loaded machine.
    config.kindSettings.Of<EepromSettings>().writeCycle = milliseconds(300);
    RunningSim sim(config);
    {
        SimClient client(sim.SlavePath());
        ASSERT_EQ(client.Identify(), kIdent);
        EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
        // Device address a0, word address 27, then two data bytes. Pages are eight bytes long and
        // 27 is the last address of the page from 20, so 11 goes to 27 and 22 wraps round to 20.
        for (const std::uint8_t byte : Bytes{0xA0, 0x27, 0x11, 0x22}) {
            EXPECT_EQ(client.Command(kCmdWrite, static_cast<std::uint8_t>(byte), 1), Bytes{0xB1});
        }
        EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
        EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
        // The start succeeds because it concerns just the bus. The device shows that it is busy by
        // not acknowledging its address.
        EXPECT_EQ(client.Command(kCmdWrite, 0xA0, 1), Bytes{kStatusNack}) << "write cycle";
        EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
    }
    // A new session on the same board, so the data has to survive the close, and the write cycle
    // may still be running.
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    // Acknowledge polling, as a master waits for the end of the write cycle.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool acknowledged = false;
    while (!acknowledged && std::chrono::steady_clock::now() < deadline) {
        // Each try begins with a new start and needs no stop. The start's own status is ignored,
        // as the address that follows decides.
        client.Command(kCmdStart, 0, 1);
        acknowledged = client.Command(kCmdWrite, 0xA0, 1) == Bytes{0xB1};
    }
    ASSERT_TRUE(acknowledged);
    // The successful poll has already addressed the device for writing, so this byte is its word
    // address. The repeated start and a1 then turn to reading from there.
    EXPECT_EQ(client.Command(kCmdWrite, 0x20, 1), Bytes{0xB1});
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    EXPECT_EQ(client.Command(kCmdWrite, 0xA1, 1), Bytes{0xB1});
    // A read replies with the data byte and then its status. Argument 0 leaves the byte
    // unacknowledged, which tells the device that it is the last one.
    EXPECT_EQ(client.Command(kCmdRead, 0, 2), (Bytes{0x22, 0xB2}))
        << "the write wrapped in its page";
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    EXPECT_EQ(client.Command(kCmdWrite, 0xA0, 1), Bytes{0xB1});
    EXPECT_EQ(client.Command(kCmdWrite, 0x27, 1), Bytes{0xB1});
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    EXPECT_EQ(client.Command(kCmdWrite, 0xA1, 1), Bytes{0xB1});
    // Acknowledged, so the device goes on to the next address, 28. That lies in the next page and
    // was not written.
    EXPECT_EQ(client.Command(kCmdRead, kReadAck, 2), (Bytes{0x11, 0xB2}));
    EXPECT_EQ(client.Command(kCmdRead, 0, 2), (Bytes{kEepromErased, 0xB2})) << "reads cross pages";
    EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
}

TEST(VirtualAdapterTest, RandomReadOverTheWire) {
    RunningSim sim;
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    EXPECT_EQ(client.Command(kCmdWrite, 0x90, 1), Bytes{0xB1});
    // Sets the sensor's register pointer. The repeated start keeps the transaction open while the
    // direction changes to reading.
    EXPECT_EQ(client.Command(kCmdWrite, kSensorHysteresis, 1), Bytes{0xB1});
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    EXPECT_EQ(client.Command(kCmdWrite, 0x91, 1), Bytes{0xB1});
    // The register holds 75 °C, 4b 00. The acknowledge after the high byte asks for the low one.
    EXPECT_EQ(client.Command(kCmdRead, kReadAck, 2), (Bytes{0x4B, 0xB2}));
    EXPECT_EQ(client.Command(kCmdRead, 0, 2), (Bytes{0x00, 0xB2}));
    // The byte before was not acknowledged, so the device has stopped sending and the read finds
    // the bus released. The status is still a success.
    EXPECT_EQ(client.Command(kCmdRead, 0, 2), (Bytes{kReleasedBus, 0xB2}));
    // The log shows the argument too: 01 is the acknowledge.
    ASSERT_TRUE(sim.WaitForLog("cmd a2 01 -> 4b b2"));
}

TEST(VirtualAdapterTest, NotesAStopWhileTheDeviceSendsAndFailsTheStartsUntilAReset) {
    RunningSim sim;
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    EXPECT_EQ(client.Command(kCmdWrite, 0xA1, 1), Bytes{0xB1});
    // Acknowledging this byte makes the device put out another, so it is still driving the bus
    // when the stop comes. The byte's value does not matter here.
    EXPECT_EQ(client.Command(kCmdRead, kReadAck, 2).size(), 2u);
    EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
    // The stop before reported success although the device still held the bus; the trouble
    // surfaces at this start. The reset frees the bus, and the start after it works.
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{kStatusBusHeld});
    EXPECT_EQ(client.Command(kCmdReset, 0, 1), Bytes{0xB4});
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    ASSERT_TRUE(sim.WaitForLog("cmd a0 00 -> b0"));
    const auto lines = sim.LogLines();
    const auto stop = std::find(lines.begin(), lines.end(), "cmd a3 00 -> b3");
    ASSERT_NE(stop, lines.end());
    // Guards the dereference below: the stop might be the last line of the log.
    ASSERT_NE(stop + 1, lines.end());
    EXPECT_EQ(*(stop + 1), "stop-while-sending");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "stop-while-sending"), 1);
    // Searched from the stop onwards, so the failed start is shown to come after it.
    EXPECT_NE(std::find(stop, lines.end(), "cmd a0 00 -> e0"), lines.end());
}

// A page write is held back until the stop. The first write here is cut off by a repeated start
// and must leave no trace, neither in the memory nor in the log.
TEST(VirtualAdapterTest, LogsTheEepromPageAsStoredAtTheStop) {
    RunningSim sim;
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    for (const int byte : {0xA0, 0x0A, 0x11, 0x22}) {
        EXPECT_EQ(client.Command(kCmdWrite, static_cast<std::uint8_t>(byte), 1), Bytes{0xB1});
    }
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0}) << "a repeated start drops it";
    EXPECT_EQ(client.Command(kCmdWrite, 0xA0, 1), Bytes{0xB1});
    // The same word address as before, so leftovers would show: 0a is the third byte of the page
    // from 08, and 0b behind it would read 22 if the first write had been kept.
    for (const int byte : {0x0A, 0x33}) {
        EXPECT_EQ(client.Command(kCmdWrite, static_cast<std::uint8_t>(byte), 1), Bytes{0xB1});
    }
    EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
    // The whole page is logged, not just the byte written: 33 stands at 0a - 08 = 2, with erased
    // bytes around it.
    ASSERT_TRUE(sim.WaitForLog("a0: stored page 08: ff ff 33 ff ff ff ff ff"));
    const auto lines = sim.LogLines();
    // Stored pages are the lines that begin with the device's address; the commands' lines begin
    // with cmd and are not counted.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("a0: "); }),
              1)
        << "the page cut by the repeated start was never stored";
}

TEST(VirtualAdapterTest, LogsTheProgramsDtrDropAfterThePulseOnly) {
    RunningSim sim;
    {
        SimClient client(sim.SlavePath());
        ASSERT_EQ(client.Identify(), kIdent);
        EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    }  // drops DTR, purges, closes
    ASSERT_TRUE(sim.WaitForLog("close"));
    const auto lines = sim.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "dtr-drop"), 1) << "not the pulse's drop";
    const auto drop = std::find(lines.begin(), lines.end(), "dtr-drop");
    // A missing line fails these comparisons too, because find then gives end(), and neither end()
    // before a line nor a line after end() holds.
    EXPECT_LT(drop, std::find(lines.begin(), lines.end(), "close"));
    EXPECT_GT(drop, std::find(lines.begin(), lines.end(), "cmd a0 00 -> b0"));

    // A program that ends without dropping DTR leaves no such line.
    sim.ClearLog();
    {
        SimClient client(sim.SlavePath());
        ASSERT_EQ(client.Identify(), kIdent);
        // Leaves the descriptor at -1, so the destructor that follows neither drops DTR nor
        // purges.
        client.Abandon();
    }
    ASSERT_TRUE(sim.WaitForLog("close"));
    const auto second = sim.LogLines();
    EXPECT_EQ(std::count(second.begin(), second.end(), "dtr-drop"), 0);
}

// Checks lower bounds alone: a loaded machine may be slower than the line, but the board must not
// be faster.
TEST(VirtualAdapterTest, PacedRepliesTakeTheirLineTime) {
    SimConfig config;
    config.pace = true;
    RunningSim sim(config);
    SimClient client(sim.SlavePath());
    std::this_thread::sleep_for(test::kSettleAfterOpen);
    client.Purge();
    // Taken before the pulse, so the time includes all of the board's sending: 19 bytes must take
    // at least 19 byte times.
    const auto pulsed = std::chrono::steady_clock::now();
    client.PulseDtr();
    EXPECT_EQ(client.Read(test::kIdentReadLength, test::kIdentTimeout), kIdent);
    EXPECT_GE(std::chrono::steady_clock::now() - pulsed, kIdent.size() * kByteTime);

    client.Purge();
    const auto sent = std::chrono::steady_clock::now();
    // No device is addressed, so the byte read is that of a released bus. The command still gets
    // its full reply of two bytes, which is all this timing needs.
    client.Send(kCmdRead, 0);
    EXPECT_EQ(client.Read(2, test::kReplyTimeout), (Bytes{kReleasedBus, 0xB2}));
    // Two bytes in, two bytes out.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 4 * kByteTime);
}

// Stops in one write: the board's commands and replies, and what the log says of them.
Bytes Stops(std::size_t count) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // Two bytes for each command, so Stops(8) is sixteen bytes and brings eight replies of one
        // byte.
        bytes.insert(bytes.end(), {kCmdStop, 0});
    }
    return bytes;
}

TEST(VirtualAdapterTest, PacedCommandsInFlightAreAnsweredInOrderAtTheLineRate) {
    SimConfig config;
    config.pace = true;
    RunningSim sim(config);
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    const auto sent = std::chrono::steady_clock::now();
    // All eight go out in a single write, ahead of the first reply, so the time below covers a
    // line that is busy both ways.
    client.SendAll(Stops(8));
    EXPECT_EQ(client.Read(8, test::kReplyTimeout), Bytes(8, 0xB3));
    // Sixteen bytes in; the last reply's byte leaves after the last command came in.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 17 * kByteTime);
}

TEST(VirtualAdapterTest, TurnaroundHoldsEachReplyAfterItsCommand) {
    SimConfig config;
    config.turnaround = std::chrono::milliseconds(20);
    RunningSim sim(config);
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    // Once with a single command and once with others waiting behind it, since a queue must not
    // shorten the first reply's delay.
    for (const std::size_t inFlight : {1U, 3U}) {
        client.Purge();
        const auto sent = std::chrono::steady_clock::now();
        client.SendAll(Stops(inFlight));
        EXPECT_EQ(client.Read(1, test::kReplyTimeout), Bytes{0xB3});
        EXPECT_GE(std::chrono::steady_clock::now() - sent, config.turnaround);
        // With one command in flight nothing is left: a Read of 0 bytes returns empty at once and
        // matches the empty expectation.
        EXPECT_EQ(client.Read(inFlight - 1, test::kReplyTimeout), Bytes(inFlight - 1, 0xB3));
    }
}

TEST(VirtualAdapterTest, SmallInputBufferLosesWhatComesInBehindItsFill) {
    SimConfig config;
    // Four bytes hold two commands. Of the sixteen bytes sent, 2 are taken up and 4 are buffered,
    // which leaves 10 lost.
    config.rxBuffer = 4;
    RunningSim sim(config);
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    client.SendAll(Stops(8));
    // The first command is the board's at once; two more fit its buffer; ten bytes are lost.
    EXPECT_EQ(client.Read(8, kQuiet), Bytes(3, 0xB3));
    ASSERT_TRUE(sim.WaitForLog("rx-overrun 10"));
    // What fits is never lost, one command at a time least of all.
    client.SendAll(Stops(3));
    EXPECT_EQ(client.Read(3, test::kReplyTimeout), Bytes(3, 0xB3));
    EXPECT_EQ(client.Command(kCmdReset, 0, 1), Bytes{0xB4});
}

TEST(VirtualAdapterTest, WritesTheLogFile) {
    // The process number keeps test processes that run at the same time from writing to the same
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vorn-sim-adapter-" + std::to_string(getpid()) + ".log");
    SimConfig config;
    config.logPath = path.string();
    {
        RunningSim sim(config);
        SimClient client(sim.SlavePath());
        ASSERT_EQ(client.Identify(), kIdent);
        EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
        // Waits for the session's last command to be logged, so that no line is added between
        // reading the file and copying the log.
        ASSERT_TRUE(sim.WaitForLog("cmd a0 00 -> b0"));
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        // Compared while the board still runs, so the file has to be up to date line by line and
        // not just after the end.
        EXPECT_EQ(lines, sim.LogLines());
    }
    std::filesystem::remove(path);
}

TEST(VirtualAdapterTest, ClashingDevicesAreRejected) {
    SimConfig config;
    // Two different kinds at one address: the clash is in the address, not in the kind.
    config.devices = {{"eeprom", 0xA0}, {"rtc", 0xA0}};
    // Built directly, without RunningSim, so that the exception comes straight from the
    // constructor, before anything is served.
    EXPECT_THROW(VirtualAdapter{config}, std::invalid_argument);
}

}  // namespace
}  // namespace vorn::sim
