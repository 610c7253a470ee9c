// The programs on a host that does not play along: started with the standard streams closed,
// a client killed outright, a second simulator on a live link, a log that cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/ExitCodes.h"
#include "sim/SimConfig.h"
#include "tests/faults/CliRun.h"
#include "tests/faults/HostProcesses.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::faults {
namespace {

namespace fs = std::filesystem;
using vorn::test::ChildProcess;
using vorn::test::PrintTo;

constexpr std::chrono::seconds kStartLimit{10};

struct ClosedStreamsCase {
    const char* name;
    // The command line, given the board's terminal and a scratch folder.
    std::function<std::vector<std::string>(const std::string&, const ScratchDir&)> argv;
    // True once the program holds what it holds while it works.
    std::function<bool(const test::RunningSim&, const ScratchDir&)> working;
    int status;  // after SIGTERM
};

// The two programs answer SIGTERM differently: vorn-cli exits with a status that names the signal,
// while for the simulator it is the ordinary way to end, with status 0.
const ClosedStreamsCase kClosedStreams[] = {
    {"CliDuringAScan", [](const std::string&, const ScratchDir&) { return CliArgv({"scan"}); },
     [](const test::RunningSim& board, const ScratchDir&) {
         // Two address bytes in the board's log mean that the port is open and the scan is under
         // way.
         return CountLines(board.LogLines(), "cmd a1") >= 2;
     },
     cli::kExitSignalBase + SIGTERM},
    {"Simulator",
     [](const std::string&, const ScratchDir& dir) {
         return std::vector<std::string>{VORN_SIM_PATH, "--link", (dir / "link").string(), "--log",
                                         (dir / "log").string()};
     },
     [](const test::RunningSim&, const ScratchDir& dir) { return fs::is_symlink(dir / "link"); },
     0},
};

class ClosedStandardStreams : public testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(ClosedStandardStreams, AreOpenedOnDevNullAndNoDescriptorIsInherited) {
    const ClosedStreamsCase& c = GetParam();
    sim::SimConfig slowScan;  // address bytes go unanswered: every probe waits out its time-out
    slowScan.commandFault = sim::CommandFault::NoReply;
    slowScan.faultCodes = {0xA1};
    test::PortEnvironment ports;
    test::RunningSim board(slowScan);
    ports.Set(1, board.SlavePath());
    ScratchDir dir;

    // Declared after the board and the folder, the child is destroyed before them.
    ChildProcess child(WithStreamsClosed(c.argv(board.SlavePath(), dir)));
    // Until the program is at work, /proc may still show the shell, or a program that has not yet
    // dealt with its streams.
    ASSERT_TRUE(WaitUntil([&] { return c.working(board, dir); }, kStartLimit));
    // A new descriptor takes the lowest free number. Were 0 to 2 left closed, the port or the log
    // could land on one of them and receive text meant for standard output or standard error.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        EXPECT_EQ(FdTarget(child.Pid(), fd), "/dev/null") << "descriptor " << fd;
    }
    EXPECT_EQ(OwnInheritableDescriptors(child.Pid()), std::vector<std::string>{});
    child.Signal(SIGTERM);
    const auto wait = child.WaitForExit(kRunLimit);
    // WIFEXITED is false for a process the signal killed, so the program must have caught SIGTERM
    // and exited by itself.
    ASSERT_TRUE(wait && WIFEXITED(*wait));
    EXPECT_EQ(WEXITSTATUS(*wait), c.status);
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedStandardStreams, testing::ValuesIn(kClosedStreams),
                         vorn::test::CaseName());

TEST(KilledClient, TheSimulatorClearsTheExclusiveFlagItLeft) {
    sim::SimConfig slowReads;
    slowReads.commandFault = sim::CommandFault::Late;
    slowReads.faultCodes = {0xA2};
    // At 30 ms a read, the 200 reads below take some 6 seconds, which leaves ample time to kill
    // the client in the middle.
    slowReads.lateReply = std::chrono::milliseconds(30);
    test::PortEnvironment ports;
    test::RunningSim board(slowReads);
    ports.Set(1, board.SlavePath());

    {
        ChildProcess reader(CliArgv({"transfer", "-y", "r200@0x50"}));
        ASSERT_TRUE(board.WaitForLog("cmd a2 01 -> ff b2 (late)", kRunLimit));
        reader.Signal(SIGKILL);  // no chance to clear its flag or drop DTR
        ASSERT_TRUE(reader.WaitForExit(kRunLimit));
    }
    // The next client starts only once the simulator has seen the close; before that it could
    // still meet the dead client's flag.
    ASSERT_TRUE(board.WaitForLog("close"));
    const CliRun next = RunCli({"get", "-y", "0x48", "0"});
    EXPECT_EQ(next.status, cli::kExitOk) << next.err;
    EXPECT_EQ(next.out, "0x19\n");
}

// The first line a simulator prints: its terminal.
std::string TerminalOf(ChildProcess& sim) {
    // The line also serves as a sign that the terminal exists. Without one in time, "(none)" makes
    // the caller's comparison or open fail with a readable value.
    return sim.ReadLine(kStartLimit).value_or("(none)");
}

TEST(SimulatorLink, ALiveLinkIsRefusedALeftOneReplaced) {
    ScratchDir dir;
    const std::string link = (dir / "link").string();
    std::vector<std::string> argv{VORN_SIM_PATH, "--link", link};

    ChildProcess first(argv);
    const std::string firstTerminal = TerminalOf(first);
    // The link is read as soon as the terminal's line arrives, so the simulator has to create it
    // before printing that line.
    ASSERT_EQ(fs::read_symlink(link), firstTerminal);
    ChildProcess second(argv);
    const vorn::test::ChildEnd refused = second.RunToEnd(kRunLimit);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.err.find(link + " is the link of a board still running (to " + firstTerminal + ")"),
        std::string::npos)
        << refused.err;
    EXPECT_EQ(fs::read_symlink(link), firstTerminal) << "the live link was taken over";

    first.Signal(SIGKILL);  // the link is left behind
    // The first board must be gone before the third starts, or its link would still count as live.
    ASSERT_TRUE(first.WaitForExit(kRunLimit));
    ChildProcess third(argv);
    const std::string thirdTerminal = TerminalOf(third);
    // Compared with the third board's own line, not with the first's: the system may hand out the
    // same terminal number again.
    EXPECT_EQ(fs::read_symlink(link), thirdTerminal);
    third.Signal(SIGTERM);
    const auto wait = third.WaitForExit(kRunLimit);
    ASSERT_TRUE(wait && WIFEXITED(*wait));
    EXPECT_EQ(WEXITSTATUS(*wait), 0);
    // is_symlink looks at the link itself. A check with exists would follow it to a terminal that
    // is gone and miss a link left behind.
    EXPECT_FALSE(fs::is_symlink(link)) << "removed at exit";
}

struct UnwritableLog {
    const char* name;
    const char* path;
    bool openTheTerminal;  // the first event, an open, is what cannot be written
    const char* message;
};

// The failures come at different moments. A missing folder already fails the open at start-up;
// /dev/full opens normally and refuses each write, so an event has to be logged before the error
// appears.
const UnwritableLog kUnwritableLogs[] = {
    {"MissingFolder", "/nonexistent/vorn-sim.log", false,
     "vorn-sim: open log /nonexistent/vorn-sim.log: No such file or directory"},
    {"FullDevice", "/dev/full", true,
     "vorn-sim: cannot write the log /dev/full: No space left on device"},
};

class SimulatorLog : public testing::TestWithParam<UnwritableLog> {};

TEST_P(SimulatorLog, ThatCannotBeWrittenEndsTheBoardWithAnError) {
    const UnwritableLog& c = GetParam();
    ChildProcess sim({VORN_SIM_PATH, "--log", c.path});
    if (c.openTheTerminal) {
        const std::string terminal = TerminalOf(sim);
        // Opening the terminal is the whole event, so it is closed again at once. O_NOCTTY keeps
        // it from becoming this process's controlling terminal.
        const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << terminal;
        ::close(fd);
    }
    // No signal is sent: the board has to end by itself because of the log.
    const vorn::test::ChildEnd end = sim.RunToEnd(kRunLimit);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, std::string(c.message) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Logs, SimulatorLog, testing::ValuesIn(kUnwritableLogs),
                         vorn::test::CaseName());

// Two opens and two closes of the terminal while the board could not look (stopped): the
// kernel merges the two closes into one event, so a board that went by the events alone would
// take the terminal for held from then on and answer no program's DTR pulse again.
TEST(SimulatorTerminal, IsFoundFreeFromItsOwnStateWhenTheEventsOfItsClosesWereMerged) {
    ScratchDir dir;
    const fs::path log = dir / "sim.log";
    ChildProcess sim({VORN_SIM_PATH, "--log", log.string()});
    const std::string terminal = TerminalOf(sim);
    const auto logged = [&log](const std::string& line) {
        std::ifstream in(log);
        std::size_t count = 0;
        for (std::string read; std::getline(in, read);) {
            count += read == line ? 1U : 0U;
        }
        return count;
    };
    const auto waitFor = [&](const std::string& line, std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
        while (logged(line) < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return logged(line) >= count;
    };
    const int holder = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_TRUE(waitFor("open", 1));
    const int second = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(second, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its open read by the board
    sim.Signal(SIGSTOP);
    ::close(second);
    ::close(holder);
    sim.Signal(SIGCONT);
    ASSERT_TRUE(waitFor("close", 1)) << "the board still takes the terminal for held";

    test::PortEnvironment ports;
    ports.Set(1, terminal);
    for (int run = 1; run <= 2; ++run) {
        const CliRun scan = RunCli({"scan", "--list"});
        EXPECT_EQ(scan.status, cli::kExitOk) << "run " << run << ": " << scan.err;
    }
    EXPECT_TRUE(waitFor("close", 3));
    sim.Signal(SIGTERM);
    ASSERT_TRUE(sim.WaitForExit(kRunLimit));
}

// A log named in a shared folder, where another user may have put something first.
struct PlantedLog {
    const char* name;
    bool link;            // a symbolic link to another file stands at the name
    bool refused;         // the board does not start
    const char* message;  // what it says then, after "vorn-sim: open log PATH: "
};

const PlantedLog kPlantedLogs[] = {
    {"LinkToAnotherFile", true, true,
     "a symbolic link, not followed: Too many levels of symbolic links"},
    {"OwnFileAlreadyThere", false, false, ""},
};

class PlantedSimulatorLog : public testing::TestWithParam<PlantedLog> {};

TEST_P(PlantedSimulatorLog, IsNeitherFollowedNorTruncated) {
    const PlantedLog& c = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("vorn-log-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path log = dir / "sim.log";
    const fs::path victim = dir / "someone-elses";
    std::ofstream(c.link ? victim : log) << "kept\n";
    if (c.link) {
        fs::create_symlink(victim, log);
    }
    ChildProcess sim({VORN_SIM_PATH, "--log", log.string()});
    if (c.refused) {
        const vorn::test::ChildEnd end = sim.RunToEnd(kRunLimit);
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.err, "vorn-sim: open log " + log.string() + ": " + c.message + "\n");
    } else {
        const std::string terminal = TerminalOf(sim);
        const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << terminal;
        ::close(fd);
        // The open comes into the log behind what was there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fs::file_size(log) <= std::string("kept\n").size() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sim.Signal(SIGTERM);
        ASSERT_TRUE(sim.WaitForExit(kRunLimit));
    }
    std::ifstream kept(c.link ? victim : log);
    std::string first;
    std::getline(kept, first);
    EXPECT_EQ(first, "kept") << "the file was truncated or written over";
    if (!c.refused) {
        std::string next;
        EXPECT_TRUE(static_cast<bool>(std::getline(kept, next))) << "nothing was appended";
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Logs, PlantedSimulatorLog, testing::ValuesIn(kPlantedLogs),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::faults
