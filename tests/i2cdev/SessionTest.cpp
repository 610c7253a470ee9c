// The process's one board: shared by every open, given back at the last close, one transaction
// at a time across threads, open errors with their own errno, and fork.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/Eeprom.h"
#include "tests/i2cdev/BoardClient.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cdev {
namespace {

using vorn::test::PrintTo;

// Compares whole lines, so an event that is only part of a longer line doesn't count.
bool Logged(const std::vector<std::string>& lines, const std::string& event) {
    return std::find(lines.begin(), lines.end(), event) != lines.end();
}

// Reads from the address the client has selected. value is assigned even when the call fails, so
// look at the result first.
int ReadByteData(Client& client, std::uint8_t reg, std::uint8_t& value) {
    i2c_smbus_data data{};
    const int result = Smbus(client, I2C_SMBUS_READ, reg, I2C_SMBUS_BYTE_DATA, &data);
    value = data.byte;
    return result;
}

TEST(Session, EveryOpenSharesOneBoardAndTheLastCloseGivesItBack) {
    BoardClient board;
    board.FillRam({0x5A});
    BoardOpening opening;
    std::unique_ptr<Client> second = Client::Open(board.Request(), opening);
    ASSERT_NE(second, nullptr) << opening.reason;
    // The process already holds the board through the first client, so this open joins it without
    // a search.
    EXPECT_FALSE(opening.searched);
    ASSERT_EQ(second->Ioctl(I2C_SLAVE, kRtc), 0);
    ASSERT_EQ(board.OpenClient().Ioctl(I2C_SLAVE, kEeprom), 0);  // each open has its own address
    std::uint8_t value = 0;
    // 0x5A is in the RTC's RAM: the address the first client has just selected must not redirect
    // this read.
    EXPECT_EQ(ReadByteData(*second, kRam, value), 0);
    EXPECT_EQ(value, 0x5A);

    board.OpenClient().Close();
    EXPECT_EQ(ReadByteData(board.OpenClient(), kRam, value), -EBADF);
    EXPECT_EQ(ReadByteData(*second, kRam, value), 0) << "the other open keeps the board";
    // Taken before the last close, which does drop DTR. Up to here the port must have been neither
    // reset nor opened a second time.
    const std::vector<std::string> held = board.Sim().LogLines();
    EXPECT_FALSE(Logged(held, "dtr-drop"));
    EXPECT_FALSE(Logged(held, "open"));

    second.reset();
    // The simulator logs on its own time, so wait for the close before looking for the DTR drop.
    EXPECT_TRUE(board.Sim().WaitForLog("close"));
    EXPECT_TRUE(Logged(board.Sim().LogLines(), "dtr-drop"));

    // Without this, a line from the earlier opening could stand in for the new one's.
    board.Sim().ClearLog();
    std::unique_ptr<Client> again = Client::Open(board.Request(), opening);
    ASSERT_NE(again, nullptr) << opening.reason;
    EXPECT_TRUE(opening.searched) << "given back, the board is searched for anew";
    EXPECT_TRUE(board.Sim().WaitForLog("dtr-pulse"));
}

// reason is a part of the text to expect, not all of it.
struct OpenErrorCase {
    const char* name;
    bool silentBoard;  // the port is the simulator's, which sends no identification
    const char* port;  // otherwise this
    int error;
    const char* reason;
};

class OpenError : public testing::TestWithParam<OpenErrorCase> {};

TEST_P(OpenError, KeepsItsOwnErrnoAndSaysWhy) {
    const OpenErrorCase& c = GetParam();
    test::PortEnvironment ports;
    sim::SimConfig config;
    config.identFault = sim::IdentFault::Silent;
    test::RunningSim sim(config);
    BoardOpening opening;
    // The simulator runs in every case, but only the silent case names its port. An empty port
    // asks for the search through the COM ports.
    const std::string port = c.silentBoard ? sim.SlavePath() : c.port;
    EXPECT_EQ(Client::Open({port, {}}, opening), nullptr);
    EXPECT_EQ(opening.error, c.error);
    EXPECT_NE(opening.reason.find(c.reason), std::string::npos) << opening.reason;
    EXPECT_TRUE(opening.searched);
}

const OpenErrorCase kOpenErrors[] = {
    {"MissingPortIsNoSuchFile", false, "/nonexistent/ttyVORN", ENOENT, "missing"},
    {"EveryComMissingIsNoSuchFile", false, "", ENOENT, "COM4"},
    {"NoBoardAnsweringIsNoSuchDevice", true, "", ENODEV, "no answer"},
};
INSTANTIATE_TEST_SUITE_P(Search, OpenError, testing::ValuesIn(kOpenErrors), test::CaseName());

TEST(OpenError, AForbiddenPortIsPermissionDenied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens a port whatever its mode";
    }
    test::PortEnvironment ports;
    const std::filesystem::path port = std::filesystem::path(ports.LockDir()) / "ttyForbidden";
    std::ofstream(port).put('x');
    // Mode 0 shuts out the owner too, so opening fails with EACCES and a plain file will do as the
    // port.
    ASSERT_EQ(::chmod(port.c_str(), 0), 0);
    BoardOpening opening;
    EXPECT_EQ(Client::Open({port.string(), {}}, opening), nullptr);
    EXPECT_EQ(opening.error, EACCES);
    EXPECT_NE(opening.reason.find("dialout"), std::string::npos) << opening.reason;
}

TEST(OpenError, AnotherAdapterOfThisProcessOnThePortMakesTheBoardBusy) {
    test::PortEnvironment ports;
    test::RunningSim sim;
    // This adapter holds the port outside the shared board, so Client::Open can't join it as a
    // second client would and must report it busy, naming this very process.
    CBusAdapter holder(sim.SlavePath().c_str());
    ASSERT_TRUE(holder.IsFound());
    BoardOpening opening;
    EXPECT_EQ(Client::Open({sim.SlavePath(), {}}, opening), nullptr);
    EXPECT_EQ(opening.error, EBUSY);
    EXPECT_NE(opening.reason.find("(process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << opening.reason;
    // The refused open must have left the holder's port working, which only sending through it
    // shows.
    EXPECT_TRUE(holder.SendStart()) << "the holder lost its port";
    EXPECT_TRUE(holder.SendStop());
}

TEST(OpenError, AnInterruptedSearchIsInterrupted) {
    test::PortEnvironment ports;
    BoardOpening opening;
    // The check says stop from its first call on. The same empty port without an interruption ends
    // in ENOENT, as in EveryComMissingIsNoSuchFile.
    EXPECT_EQ(Client::Open({"", [] { return true; }}, opening), nullptr);
    EXPECT_EQ(opening.error, EINTR);
}

// The transactions of all threads, split at their stops: each addresses one device only.
std::vector<std::string> Transactions(const std::string& wire) {
    std::vector<std::string> transactions;
    std::size_t begin = 0;
    for (std::size_t end = wire.find(" P"); end != std::string::npos;
         end = wire.find(" P", begin)) {
        transactions.push_back(wire.substr(begin, end - begin));
        // Skips the blank, the P and the blank after it: in "S Wd0 P S Wa0 P" the first stop is
        // found at 5 and the next transaction begins at 8. After the last stop begin is one past
        // the end, where find() gives npos, so anything without a stop is left out.
        begin = end + 3;
    }
    return transactions;
}

TEST(Session, TwoThreadsTransactionsNeverInterleave) {
    BoardClient board;
    board.FillRam({0x5A});
    BoardOpening opening;
    std::unique_ptr<Client> eeprom = Client::Open(board.Request(), opening);
    ASSERT_NE(eeprom, nullptr) << opening.reason;
    ASSERT_EQ(board.OpenClient().Ioctl(I2C_SLAVE, kRtc), 0);
    ASSERT_EQ(eeprom->Ioctl(I2C_SLAVE, kEeprom), 0);
    constexpr int kRounds = 30;
    // Each thread has its own client and its own counter, and the counters are read only after
    // both threads ended, so they need no lock.
    auto reader = [](Client& client, std::uint8_t expected, int& wrong) {
        for (int i = 0; i < kRounds; ++i) {
            std::uint8_t value = 0;
            if (ReadByteData(client, kRam, value) != 0 || value != expected) {
                ++wrong;
            }
        }
    };
    int wrongRtc = 0;
    int wrongEeprom = 0;
    {
        // Leaving this block joins both threads; the counters and the wire are complete only then.
        // The two devices hold different values, so an answer that reached the wrong thread counts
        // as wrong.
        std::jthread rtc(reader, std::ref(board.OpenClient()), 0x5A, std::ref(wrongRtc));
        std::jthread other(reader, std::ref(*eeprom), sim::kEepromErased, std::ref(wrongEeprom));
    }
    EXPECT_EQ(wrongRtc, 0);
    EXPECT_EQ(wrongEeprom, 0);
    const std::vector<std::string> transactions = Transactions(board.Wire());
    // One transaction for each read: 2 * 30 = 60.
    ASSERT_EQ(transactions.size(), 2u * kRounds);
    for (const std::string& transaction : transactions) {
        // Setting the register and reading it are one transaction with no stop between. Had the
        // other thread got in, d0 and a0 would show in the same piece.
        EXPECT_TRUE(transaction == "S Wd0 W08 S Wd1 R-" || transaction == "S Wa0 W08 S Wa1 R-")
            << transaction;
    }
}

// What a forked child found, as its exit status: a bit for each check that failed.
enum ChildFault : int {
    // One bit each, so that several faults can be told apart: all of them together make 31, which
    // fits the eight bits of an exit status.
    kInheritedWorked = 1,
    kNotBusy = 2,
    kHolderUnnamed = 4,
    kNotTakenAfterGiveBack = 8,
    kReadFailed = 16,
};

// Runs in the child, which reports by its return value instead of by gtest. It tries the board
// while the parent holds it, says so on triedWhileHeld, waits on parentGaveBack, and then opens
// the board for itself.
int ChildOfAHolder(Client& inherited, const BoardRequest& request, int triedWhileHeld,
                   int parentGaveBack) {
    int faults = 0;
    std::uint8_t value = 0;
    // The inherited client still looks open, but its board belongs to the parent: ENODEV, not the
    // EBADF of a closed one.
    if (ReadByteData(inherited, kRam, value) != -ENODEV) {
        faults |= kInheritedWorked;
    }
    inherited.Close();  // touches nothing of the parent's
    BoardOpening opening;
    if (Client::Open(request, opening) != nullptr || opening.error != EBUSY) {
        faults |= kNotBusy;
    }
    if (opening.reason.find(std::to_string(::getppid())) == std::string::npos) {
        faults |= kHolderUnnamed;
    }
    // Sent only after the attempt above. The parent gives the board back on this byte; any
    // earlier, the child could find it free and report kNotBusy.
    if (::write(triedWhileHeld, "t", 1) != 1) {
        return faults | kNotTakenAfterGiveBack;
    }
    char go = 0;
    // Blocks until the parent has closed the board. If the parent ends without writing, this gives
    // 0 instead of hanging, because the child closed its own copy of the writing end.
    if (::read(parentGaveBack, &go, 1) != 1) {
        return faults | kNotTakenAfterGiveBack;
    }
    std::unique_ptr<Client> own = Client::Open(request, opening);
    if (own == nullptr) {
        return faults | kNotTakenAfterGiveBack;
    }
    // A new client has no address selected yet, so that comes before the read. 0x5A is what the
    // parent stored, still in the simulated device.
    if (own->Ioctl(I2C_SLAVE, kRtc) != 0 || ReadByteData(*own, kRam, value) != 0 || value != 0x5A) {
        faults |= kReadFailed;
    }
    return faults;
}

TEST(Session, AForkedChildNeverTouchesTheParentsPortAndTakesTheBoardOnceGivenBack) {
    BoardClient board;
    board.FillRam({0x5A});
    ASSERT_EQ(board.OpenClient().Ioctl(I2C_SLAVE, kRtc), 0);
    // Made before the fork so that both processes have them: toParent says the held board was
    // tried, toChild that it was given back.
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(toParent, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit(), so the destructors of its copied BoardClient and gtest's own
    // ending don't run a second time.
    if (child == 0) {
        ::close(toChild[1]);
        ::close(toParent[0]);
        ::_exit(ChildOfAHolder(board.OpenClient(), board.Request(), toParent[1], toChild[0]));
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    // The parent's board works on while the child tries its own.
    std::uint8_t value = 0;
    EXPECT_EQ(ReadByteData(board.OpenClient(), kRam, value), 0);
    EXPECT_EQ(value, 0x5A);
    const std::vector<std::string> whileHeld = board.Sim().LogLines();
    EXPECT_FALSE(Logged(whileHeld, "dtr-drop"));
    EXPECT_FALSE(Logged(whileHeld, "close"));

    char tried = 0;
    // Holds the parent back until the child has tried. It gives 0 if the child died first, since
    // the parent closed its own writing end.
    EXPECT_EQ(::read(toParent[0], &tried, 1), 1) << "the child tried the held board";
    ::close(toParent[0]);

    board.OpenClient().Close();
    // The child may go on only when the port is really closed, so the byte waits for the simulator
    // to see it.
    ASSERT_TRUE(board.Sim().WaitForLog("close"));
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    ::close(toChild[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "child faults (bits of ChildFault)";
}

}  // namespace
}  // namespace vorn::i2cdev
