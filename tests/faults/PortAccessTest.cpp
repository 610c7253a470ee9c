// Ports the search cannot use: held by another process, forbidden, no terminal at all, or a
// board whose identification is missing, one zero byte or too long. vorn-cli ports says which.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/ExitCodes.h"
#include "sim/SimConfig.h"
#include "tests/faults/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PortsOutput.h"
#include "tests/support/RunningSim.h"

namespace vorn::faults {
namespace {

using vorn::test::PrintTo;
using vorn::test::SearchLines;

constexpr char kSetpriv[] = "/usr/bin/setpriv";
// Used only to check that the user exists. The setpriv command line spells the name out again, so
// the two have to change together.
constexpr char kUnprivilegedUser[] = "nobody";
constexpr mode_t kOwnerOnly = 0600;

// Builds one line of the port listing, newline included: Line(2, "/dev/null", "x") gives "COM2
// (/dev/null): x\n". Lines can thus be joined to check their order, and a starts_with match covers
// the whole line to its end.
std::string Line(int com, const std::string& device, const std::string& what) {
    return "COM" + std::to_string(com) + " (" + device + "): " + what + "\n";
}

TEST(PortAccess, APortHeldByAnotherProgramIsBusyAndTheSearchMovesOn) {
    test::PortEnvironment ports;
    test::RunningSim held;
    test::RunningSim board;
    ports.Set(1, held.SlavePath());
    ports.Set(2, board.SlavePath());
    // This process holds COM1 as a terminal program would, exclusively and locked.
    const int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    // A process with CAP_SYS_ADMIN can open a terminal despite TIOCEXCL, so when the tests run as
    // root the lock is what marks the port as held. LOCK_NB makes a lock already taken fail here
    // instead of hanging the test.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const CliRun listed = RunCli({"ports"});
    // One usable adapter is enough for success, whatever happened to the other port.
    EXPECT_EQ(listed.status, cli::kExitOk) << listed.err;
    EXPECT_EQ(SearchLines(listed.out),
              Line(1, held.SlavePath(), "could not open: busy (another program holds the port)") +
                  Line(2, board.SlavePath(), "adapter found: VORN 2-Wire Sim 1.0"));

    // No port is named, so this command runs the search itself: it has to pass over COM1 and reach
    // the board on COM2.
    const CliRun raw = RunCli({"raw", "start"});
    EXPECT_EQ(raw.status, cli::kExitOk) << raw.err;
    EXPECT_TRUE(board.WaitForLog("cmd a0 00 -> b0"));
    // Commands are counted, not opens, since this process's own open of the held terminal may be
    // in that log.
    EXPECT_EQ(CountLines(held.LogLines(), "cmd "), 0u);
    ::close(holder);
}

TEST(PortAccess, PermissionDeniedIsSkippedAndNamesTheDialoutGroup) {
    // Only root can switch to another user, and root itself is not stopped by file modes. vorn-cli
    // therefore has to run as someone else for the chmod below to have an effect.
    if (::geteuid() != 0 || ::access(kSetpriv, X_OK) != 0 ||
        ::getpwnam(kUnprivilegedUser) == nullptr) {
        GTEST_SKIP() << "needs root, " << kSetpriv << " and the user " << kUnprivilegedUser
                     << " to run vorn-cli unprivileged";
    }
    test::PortEnvironment ports;
    test::RunningSim board;
    ports.Set(1, board.SlavePath());
    // The terminal is this process's (root's): nobody else may open it.
    ASSERT_EQ(::chmod(board.SlavePath().c_str(), kOwnerOnly), 0);

    const CliRun run =
        RunCli({"ports"}, {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    EXPECT_EQ(run.status, cli::kExitNoAdapter) << run.err;
    EXPECT_TRUE(SearchLines(run.out).starts_with(
        Line(1, board.SlavePath(),
             "could not open: permission denied (serial ports belong to the 'dialout' group: sudo "
             "usermod -aG dialout $USER, then log in again)")))
        << run.out;
    // The system refuses the open before it reaches the terminal, so the board sees nothing.
    EXPECT_EQ(CountLines(board.LogLines(), "open"), 0u);
}

TEST(PortAccess, PathsThatAreNoTerminalFailToOpenCleanly) {
    // The process id in the name keeps test processes running at the same time apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vorn-faults-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "not-a-port").string();
    // The temporary stream is destroyed at the end of the statement, so the text is written and
    // the file closed before vorn-cli looks at it.
    std::ofstream(file) << "not a terminal\n";
    test::PortEnvironment ports;
    // Three kinds of path with one expected message: a regular file, a device that opens for
    // reading and writing but is no terminal, and a folder, which cannot be opened for writing at
    // all.
    ports.Set(1, file);
    ports.Set(2, "/dev/null");
    ports.Set(3, dir.string());

    const CliRun listed = RunCli({"ports"});
    EXPECT_EQ(listed.status, cli::kExitNoAdapter);
    const std::string notSerial = "could not open: not a serial device";
    EXPECT_TRUE(SearchLines(listed.out).starts_with(Line(1, file, notSerial) + Line(2, "/dev/null", notSerial) +
                                       Line(3, dir.string(), notSerial)))
        << listed.out;

    // With --port there is no COM number: the error lists the path itself, indented under "no
    // adapter found", with the same reason as in the listing.
    const CliRun given = RunCli({"--port", "/dev/null", "raw", "start"});
    EXPECT_EQ(given.status, cli::kExitNoAdapter);
    EXPECT_EQ(given.out, "");
    EXPECT_NE(given.err.find("no adapter found\n  /dev/null: " + notSerial), std::string::npos)
        << given.err;
    // The checks above are all EXPECTs, which do not leave the test when they fail, so the folder
    // is removed either way.
    std::filesystem::remove_all(dir);
}

struct IdentCase {
    const char* name;
    sim::IdentFault fault;
    const char* outcome;  // as vorn-cli ports shows it
    int status;
};

class Identification : public testing::TestWithParam<IdentCase> {};

// Each board is used twice: first the listing has to show the expected outcome, then a raw start
// shows whether the port really can be used after that identification.
TEST_P(Identification, AnyByteIsTheAdapterAndNoByteIsNone) {
    const IdentCase& c = GetParam();
    test::PortEnvironment ports;
    sim::SimConfig config;
    config.identFault = c.fault;
    test::RunningSim board(config);
    ports.Set(1, board.SlavePath());

    const CliRun listed = RunCli({"ports"});
    EXPECT_EQ(listed.status, c.status) << listed.err;
    // The expected line ends in a newline straight after the outcome. "VORN 2-Wire Sim 1.0" is
    // exactly 19 characters, so for the overlong identification any further byte shown would break
    // the match.
    EXPECT_TRUE(SearchLines(listed.out).starts_with(Line(1, board.SlavePath(), c.outcome))) << listed.out;
    // Where the board was found, the first command gets its own reply, never the rest of a
    // long identification.
    const CliRun start = RunCli({"raw", "start"});
    EXPECT_EQ(start.status, c.status == cli::kExitOk ? cli::kExitOk : cli::kExitNoAdapter);
    // The comparison is exact: a found board gives this one line, and without an adapter nothing
    // at all goes to standard output.
    EXPECT_EQ(start.out, c.status == cli::kExitOk ? "start: ok\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Identification,
    testing::Values(IdentCase{"None", sim::IdentFault::Silent,
                              "opened, no answer to the DTR pulse", cli::kExitNoAdapter},
                    IdentCase{"OneZeroByte", sim::IdentFault::ZeroByte, "adapter found: \\x00",
                              cli::kExitOk},
                    IdentCase{"LongerThan19Bytes", sim::IdentFault::TooLong,
                              "adapter found: VORN 2-Wire Sim 1.0", cli::kExitOk}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::faults
