// The built vorn-cli and vorn-sim programs as processes: exit statuses and signals end to end.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapter/BusAdapter.h"
#include "cli/ExitCodes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"

namespace vorn::cli::test {
namespace {

using std::chrono::milliseconds;
using vorn::test::ChildProcess;

// Generous bounds: they only catch a program that hangs, never measure speed.
constexpr milliseconds kStartupLimit{5000};
// Deliberately shorter than the 30 seconds given to --wait further down: a waiter that misses the
// board's release fails the test here, before its own wait runs out.
constexpr milliseconds kRunLimit{20000};
// Pause between two looks at a log or a folder. Each look reads everything again, so a much
// smaller value would mostly burn processor time.
constexpr milliseconds kLogPoll{5};

// vorn-sim as a child, logging to a file of its own.
class SimProcess {
  public:
    // The log's name joins the process id and a counter, so test programs running side by side and
    // several simulators in one test each get their own file. The constructor returns only once
    // the simulator has printed its terminal path, so Path() is usable from then on.
    explicit SimProcess(std::vector<std::string> options = {})
        : m_log(std::filesystem::temp_directory_path() /
                ("vorn-cli-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++) +
                 ".log")),
          m_child(Argv(options)) {
        auto path = m_child.ReadLine(kStartupLimit);
        if (!path) {
            throw std::runtime_error("vorn-sim printed no terminal path");
        }
        m_path = *path;
    }
    // Runs before m_child is destroyed, so the simulator may still have the file open. On POSIX
    // the name goes at once and the data when the last descriptor closes.
    ~SimProcess() { std::filesystem::remove(m_log); }

    const std::string& Path() const { return m_path; }

    // Reads the file from the start on each call and returns a copy, so a result does not grow as
    // the simulator writes on. A file that does not exist yet gives an empty list, which is why
    // callers wait for a known line before judging what is absent.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream file(m_log);
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Matches the start of a line only: "cmd " counts all commands, "cmd a1" just those whose
    // first byte is a1.
    std::size_t Count(const std::string& prefix) const {
        const auto lines = Log();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const auto& line) { return line.starts_with(prefix); }));
    }

    // Succeeds at count lines or more, so a test that needs an exact number calls Count
    // afterwards. The log is looked at before the clock, so even a timeout of zero gets one look.
    bool WaitFor(const std::string& prefix, std::size_t count, milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Count(prefix) < count) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kLogPoll);
        }
        return true;
    }

  private:
    // Called while the object is still being built: it may use m_log, but not m_child or m_path.
    std::vector<std::string> Argv(const std::vector<std::string>& options) const {
        std::vector<std::string> argv = {VORN_SIM_PATH, "--log", m_log.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        return argv;
    }

    static inline int s_count = 0;
    // Must stay declared above m_child. Members are initialised in the order of declaration, and
    // starting the child needs the finished log path.
    std::filesystem::path m_log;
    ChildProcess m_child;
    std::string m_path;
};

using Finished = vorn::test::ChildEnd;

Finished RunToEnd(ChildProcess& cli) {
    return cli.RunToEnd(kRunLimit);
}

// Takes its arguments by value, so putting the program's path in front changes only this copy.
std::vector<std::string> Cli(std::vector<std::string> args) {
    args.insert(args.begin(), VORN_CLI_PATH);
    return args;
}

TEST(CliProcess, ScanListThroughTheBuiltPrograms) {
    SimProcess sim;
    vorn::test::PortEnvironment ports;
    // Makes COM1 lead to the simulator's terminal. The child finds the board by its usual search,
    // as no --port is given.
    ports.Set(1, sim.Path());
    ChildProcess cli(Cli({"scan", "--list"}));
    const Finished result = RunToEnd(cli);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    // The list shows each address shifted left with the write bit clear: 0x48 is 90h, 0x50 is a0h
    // and 0x68 is d0h.
    EXPECT_EQ(result.out, "The Following Addresses Were Found: 90h a0h d0h \n");
    // The simulator is another process and may log the close after the client has exited, so this
    // waits instead of looking once.
    EXPECT_TRUE(sim.WaitFor("close", 1, kStartupLimit));
}

TEST(CliProcess, UsageErrorExits2AndNeverOpensThePort) {
    SimProcess sim;
    vorn::test::PortEnvironment ports;
    ports.Set(1, sim.Path());
    // w2 promises two data bytes and only one follows, so the line is refused while it is being
    // parsed.
    ChildProcess bad(Cli({"transfer", "-y", "w2@0x50", "0x00"}));
    const Finished refused = RunToEnd(bad);
    EXPECT_EQ(refused.status, kExitUsage);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("vorn-cli: ")) << refused.err;

    // A good run afterwards is the barrier: its open must be the only one in the log.
    ChildProcess good(Cli({"ports"}));
    EXPECT_EQ(RunToEnd(good).status, kExitOk);
    // Counting before this line arrives could miss an open that is not logged yet. Once the good
    // run's close is there, anything the earlier bad run did is in the log as well.
    ASSERT_TRUE(sim.WaitFor("close", 1, kStartupLimit));
    EXPECT_EQ(sim.Count("open"), 1u);
    EXPECT_EQ(sim.Count("cmd "), 0u);
}

// VORN_WINDOW is read once in the process, so only a process of its own can show it.
TEST(CliProcess, VornWindowSetsTheWindowAndABadOneIsAUsageError) {
    SimProcess sim;
    vorn::test::PortEnvironment ports;
    ports.Set(1, sim.Path());
    const char* const before = std::getenv("VORN_WINDOW");
    // Copied, because the pointer from getenv may no longer be valid after setenv.
    const std::string kept = before != nullptr ? before : "";
    ::setenv("VORN_WINDOW", "sixty", 1);
    ChildProcess bad(Cli({"scan", "--list"}));
    const Finished refused = RunToEnd(bad);
    ::setenv("VORN_WINDOW", "8", 1);
    ChildProcess good(Cli({"scan", "--list"}));
    const Finished scanned = RunToEnd(good);
    // VORN_WINDOW is still 8 here, so this run also shows that the option outranks the variable.
    ChildProcess overridden(Cli({"--window", "1", "scan", "--list"}));
    const Finished lockstep = RunToEnd(overridden);
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and
    // later tests would inherit the changed variable.
    if (before != nullptr) {
        ::setenv("VORN_WINDOW", kept.c_str(), 1);
    } else {
        ::unsetenv("VORN_WINDOW");
    }
    EXPECT_EQ(refused.status, kExitUsage);
    EXPECT_TRUE(refused.err.starts_with(
        "vorn-cli: VORN_WINDOW needs a number of commands, 1 to 64, not 'sixty'"))
        << refused.err;
    EXPECT_EQ(scanned.status, kExitOk) << scanned.err;
    EXPECT_EQ(scanned.out, "The Following Addresses Were Found: 90h a0h d0h \n");
    EXPECT_EQ(lockstep.out, scanned.out);
    // Two closes, not three, as the refused run opens nothing. In the check below, one windowed
    // scan and one lockstep scan purge about 128 + 384 = 512 times, under the limit of 640; two
    // lockstep scans would reach 768.
    ASSERT_TRUE(sim.WaitFor("close", 2, kStartupLimit));
    // Lockstep purges before each of a probe's three exchanges (384 a scan), the window once a
    // probe: two lockstep scans would purge more than 640 times.
    EXPECT_LT(sim.Count("purge"), 5U * 128U);
}

TEST(CliProcess, UnconfirmedWriteIsRefusedAndTheSimulatorsTenBitDeviceAnswers) {
    SimProcess sim({"--device-10bit", "sensor@1a5"});
    vorn::test::PortEnvironment ports;
    ports.Set(1, sim.Path());
    // The child's standard input is /dev/null: not a terminal to confirm a write on.
    ChildProcess set(Cli({"set", "0x50", "0x00", "0x01"}));
    const Finished refused = RunToEnd(set);
    EXPECT_EQ(refused.status, kExitUsage);
    EXPECT_NE(refused.err.find("not a terminal"), std::string::npos) << refused.err;

    // A read goes ahead without a terminal; its open is the only one in the log.
    ChildProcess get(Cli({"get", "--ten-bit", "0x1a5", "0", "w"}));
    const Finished read = RunToEnd(get);
    EXPECT_EQ(read.status, kExitOk) << read.err;
    // The sensor sends 0x19 and then 0x00. A word is read low byte first, so the bytes come out
    // swapped as 0x0019.
    EXPECT_EQ(read.out, "0x0019\n") << "25.0 C, MSB first";
    ASSERT_TRUE(sim.WaitFor("close", 1, kStartupLimit));
    EXPECT_EQ(sim.Count("open"), 1u);
    // A ten-bit address starts with 11110, its two top bits and the read/write bit. 0x1a5 is 01
    // 1010 0101, so the write form is 11110 01 0, or f2.
    EXPECT_EQ(sim.Count("cmd a1 f2 -> b1"), 1u) << "11110010: the first byte of 0x1a5";
    // After the repeated start only the first address byte is sent again, now with the read bit
    // set: f2 becomes f3.
    EXPECT_EQ(sim.Count("cmd a1 f3 -> b1"), 1u) << "11110011 after the repeated start";
}

TEST(CliProcess, NoAdapterExits3) {
    vorn::test::PortEnvironment ports;  // every COMn is a missing device
    ChildProcess cli(Cli({"scan"}));
    const Finished result = RunToEnd(cli);
    EXPECT_EQ(result.status, kExitNoAdapter);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("no adapter found\n  COM1 ("), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("could not open: missing (no such device)"), std::string::npos)
        << result.err;
}

TEST(CliProcess, ALockThatCannotBeMadeIsSaidOnceWithItsReason) {
    SimProcess sim;
    vorn::test::PortEnvironment ports;
    ports.Set(1, sim.Path());
    // A folder planted at the lock's name (LCK.. and the terminal's path below /dev).
    std::string name = sim.Path().substr(std::string("/dev/").size());
    // A terminal /dev/pts/3 loses "/dev/" and has its slash replaced, which gives the lock name
    // LCK..pts_3.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path lock = std::filesystem::path(ports.LockDir()) / ("LCK.." + name);
    std::filesystem::create_directory(lock);
    ChildProcess cli(Cli({"scan", "--list"}));
    const Finished result = RunToEnd(cli);
    // A lock that cannot be made is a warning only; the scan still runs and succeeds.
    EXPECT_EQ(result.status, kExitOk) << result.err;
    // Compares the whole error output, so a second copy of the warning would fail the test.
    EXPECT_EQ(result.err, "vorn-cli: warning: COM1 (" + sim.Path() + "): the lock " +
                              lock.string() +
                              " could not be made (Is a directory); the port is held without a "
                              "lock\n");
    EXPECT_TRUE(std::filesystem::is_directory(lock)) << "the planted folder was removed";
}

// The tickets of the programs waiting for a board, in the lock folder.
std::size_t Waiting(const vorn::test::PortEnvironment& ports) {
    std::size_t tickets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ports.LockDir())) {
        tickets += entry.path().filename().string().starts_with(".vorn-wait.") ? 1U : 0U;
    }
    return tickets;
}

// Like SimProcess::WaitFor, but for any condition. It is called again every few milliseconds, so
// it should be cheap and free of side effects.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLogPoll);
    }
    return true;
}

TEST(CliProcess, WaitTakesTheBoardOnceItsHolderLetsGoAndServesTheWaitersInTurn) {
    SimProcess sim;
    vorn::test::PortEnvironment ports;
    ports.Set(1, sim.Path());
    // Held through a pointer so that the test can give the board back halfway, while both clients
    // are waiting.
    auto holder = std::make_unique<CBusAdapter>(sim.Path().c_str());
    ASSERT_TRUE(holder->IsFound());
    ChildProcess first(Cli({"--wait", "30", "get", "-y", "0x50", "0x00"}));
    // The second client starts only when the first one's ticket is in the folder. Starting both
    // together would leave their order, which is checked below, to chance.
    ASSERT_TRUE(WaitUntil([&] { return Waiting(ports) == 1; }));
    ChildProcess second(Cli({"get", "-y", "0x68", "0x00", "--wait=30"}));
    ASSERT_TRUE(WaitUntil([&] { return Waiting(ports) == 2; }));
    holder.reset();  // gives the board back

    const Finished firstEnd = RunToEnd(first);
    const Finished secondEnd = RunToEnd(second);
    EXPECT_EQ(firstEnd.status, kExitOk) << firstEnd.err;
    EXPECT_EQ(secondEnd.status, kExitOk) << secondEnd.err;
    EXPECT_EQ(Waiting(ports), 0U) << "a ticket was left behind";
    const auto log = sim.Log();
    // Write address bytes tell the clients apart: a0 is 0x50 from the first, d0 is 0x68 from the
    // second.
    const auto eeprom = std::find(log.begin(), log.end(), "cmd a1 a0 -> b1");
    const auto clock = std::find(log.begin(), log.end(), "cmd a1 d0 -> b1");
    // Both must be found before their order means anything: a missing clock line would be end(),
    // and any eeprom line comes before that.
    ASSERT_NE(eeprom, log.end());
    ASSERT_NE(clock, log.end());
    EXPECT_LT(eeprom, clock) << "the second waiter was served first";
}

TEST(CliProcess, AWaitThatRunsOutFailsAsABusyBoardDoes) {
    SimProcess sim;
    vorn::test::PortEnvironment ports;
    ports.Set(1, sim.Path());
    // Stays alive to the end of the test, so the board is never released. It lives in this
    // process, which is why the message must name our own process id.
    const CBusAdapter holder(sim.Path().c_str());
    ASSERT_TRUE(holder.IsFound());
    // Taken before the client starts, so the measured time includes its full wait. Only the lower
    // bound is checked; a slow machine may take longer.
    const auto started = std::chrono::steady_clock::now();
    ChildProcess waiter(Cli({"--wait", "0.3", "scan"}));
    const Finished end = RunToEnd(waiter);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(end.status, kExitNoAdapter);
    EXPECT_NE(end.err.find("locked by process " + std::to_string(::getpid())), std::string::npos)
        << end.err;
    EXPECT_EQ(Waiting(ports), 0U);
}

struct BadWait {
    const char* name;
    std::vector<std::string> args;
    // Only the first line of the error output; the test adds the hint about --help that follows
    // each of them.
    const char* error;
};

// 86401 is one second over the limit of a day. In "--wait -1" the second word is taken as the
// option's value and not as another option, so the message can quote it.
const BadWait kBadWaits[] = {
    {"Missing", {"scan", "--wait"}, "vorn-cli: --wait needs a number of seconds, 0 to 86400\n"},
    {"Negative",
     {"--wait", "-1", "scan"},
     "vorn-cli: --wait needs a number of seconds, 0 to 86400, not '-1'\n"},
    {"TooLong",
     {"--wait=86401", "scan"},
     "vorn-cli: --wait needs a number of seconds, 0 to 86400, not '86401'\n"},
    {"NoNumber",
     {"scan", "--wait", "soon"},
     "vorn-cli: --wait needs a number of seconds, 0 to 86400, not 'soon'\n"},
};

class WaitRefused : public testing::TestWithParam<BadWait> {};

TEST_P(WaitRefused, BeforeAnyPortIsTouched) {
    // Leaves no board to find, so a line that got past the parser would end with the no-adapter
    // status instead of the usage status.
    vorn::test::PortEnvironment ports;
    ChildProcess cli(Cli(GetParam().args));
    const Finished end = RunToEnd(cli);
    EXPECT_EQ(end.status, kExitUsage);
    EXPECT_EQ(end.err, std::string(GetParam().error) + "vorn-cli: try 'vorn-cli --help'\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, WaitRefused, testing::ValuesIn(kBadWaits),
                         [](const auto& run) { return std::string(run.param.name); });

class SignalDuringScan : public testing::TestWithParam<int> {};

TEST_P(SignalDuringScan, ClosesThePortAndExitsWith128PlusSignal) {
    // Address bytes go unanswered, so every probe waits out its time-out: a scan of many seconds.
    SimProcess sim({"--fault", "no-reply", "--fault-on", "a1"});
    vorn::test::PortEnvironment ports;
    ports.Set(1, sim.Path());
    ChildProcess cli(Cli({"scan"}));
    // Three probes in the log prove that the scan is under way, so the signal arrives in the
    // middle of it and not during start-up.
    constexpr std::size_t kProbesSeen = 3;
    ASSERT_TRUE(sim.WaitFor("cmd a1", kProbesSeen, kRunLimit));

    const int signal = GetParam();
    cli.Signal(signal);
    const auto wait = cli.WaitForExit(kRunLimit);
    ASSERT_TRUE(wait.has_value()) << "still running after the signal";
    // The status from wait is packed: WEXITSTATUS has a meaning only if the process exited by
    // itself.
    ASSERT_TRUE(WIFEXITED(*wait)) << "killed by the signal instead of handling it";
    // SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143.
    EXPECT_EQ(WEXITSTATUS(*wait), kExitSignalBase + signal);
    EXPECT_NE(cli.ErrorOutput().find("stopped by signal"), std::string::npos);
    EXPECT_EQ(cli.RestOfOutput(), "") << "no grid from a scan cut short";

    ASSERT_TRUE(sim.WaitFor("close", 1, kStartupLimit)) << "the port was not closed";
    const auto log = sim.Log();
    // The wait above guarantees that the log is not empty. Close as the last line shows that no
    // command followed it.
    EXPECT_EQ(log.back(), "close");
    // The scan stopped at the next probe, far short of all 128.
    EXPECT_LT(sim.Count("cmd a1"), 128u / 2);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringScan, testing::Values(SIGINT, SIGTERM),
                         [](const auto& signal) {
                             return signal.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

}  // namespace
}  // namespace vorn::cli::test
