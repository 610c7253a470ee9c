// The built vorn program as the operator meets it: start-up, the report, the end, the port (a
// second start while the first holds the board: SecondStartTest.cpp; the signal handlers in this
// process: EndSignalsTest.cpp).
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>

#include "tests/support/CaseName.h"
#include "tests/support/MachineTree.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"
#include "tests/ui/ProgramProcess.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

TEST(Program, FindsTheAdapterGreetsAndClosesThePortWhenTerminated) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim board;
    ports.Set(1, board.SlavePath());
    // Declared last and so destroyed first: when an ASSERT leaves the test early, the program is
    // killed while the board and the port settings still exist.
    Program vorn;
    ASSERT_TRUE(vorn.WaitForLine(QString::fromLatin1(kShownLine)));
    EXPECT_EQ(vorn.TraceLines(), QStringList{QString::fromLatin1(kShownLine)}) << "no box";
    const std::vector<std::string> log = board.LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "open");
    EXPECT_EQ(Matching(log, "dtr-pulse").size(), 1u);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.starts_with("ident 56 4f 52 4e");
    }));
    EXPECT_TRUE(Matching(log, "close").empty()) << "the port closed while the dialog was up";

    vorn.Process().terminate();  // SIGTERM: ends the dialog as Exit does
    ASSERT_TRUE(vorn.Finish());
    EXPECT_EQ(vorn.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vorn.Process().exitCode(), 0);
    EXPECT_TRUE(board.WaitForLog("close"));
}

TEST(Program, ExitPathClosesThePortOnceAfterTheDialog) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim board;
    ports.Set(1, board.SlavePath());
    Program vorn(QStringLiteral(VORN_BINARY), {QStringLiteral("VORN_UI_QUIT_ON_SHOW")});
    // No signal is sent here: the hook must end the program by itself, or Finish gives up after
    // kStartTimeoutMs.
    ASSERT_TRUE(vorn.Finish());
    EXPECT_EQ(vorn.Process().exitCode(), 0);
    EXPECT_EQ(vorn.TraceLines(), QStringList{QString::fromLatin1(kShownLine)});
    // Awaited before the log is copied: the copy then holds the close, and back() has a line to
    // return.
    ASSERT_TRUE(board.WaitForLog("close"));
    const std::vector<std::string> log = board.LogLines();
    EXPECT_EQ(Matching(log, "open").size(), 1u);
    EXPECT_EQ(log.back(), "close");
}

TEST(Program, WithoutAdapterTheBoxComesBeforeTheDialog) {
    // No port is set, so the search finds no board. Nothing here answers the box either: the run
    // has to get past it unaided to reach the dialog and its hook.
    vorn::test::PortEnvironment ports;
    Program vorn(QStringLiteral(VORN_BINARY), {QStringLiteral("VORN_UI_QUIT_ON_SHOW")});
    ASSERT_TRUE(vorn.Finish());
    EXPECT_EQ(vorn.Process().exitCode(), 0);
    EXPECT_EQ(vorn.TraceLines(), (QStringList{QStringLiteral("box\tvorn\tVORN Board Not Found"),
                                              QString::fromLatin1(kShownLine)}));
}

TEST(Program, PortOptionIdentifiesTheAdapterOnThatDeviceOnly) {
    vorn::test::PortEnvironment ports;  // COM1..COM4 missing: only --port can find the board
    vorn::test::RunningSim board;
    const QStringList quit{QStringLiteral("VORN_UI_QUIT_ON_SHOW")};
    Program found(QStringLiteral(VORN_BINARY), quit,
                  {QStringLiteral("--port"), QString::fromStdString(board.SlavePath())});
    ASSERT_TRUE(found.Finish());
    EXPECT_EQ(found.Process().exitCode(), 0);
    EXPECT_EQ(found.TraceLines(), QStringList{QString::fromLatin1(kShownLine)}) << "no box";
    EXPECT_TRUE(board.WaitForLog("close"));
    EXPECT_EQ(Matching(board.LogLines(), "dtr-pulse").size(), 1u);

    // /dev/null is no directory, so no device can exist below it and the search must fail.
    Program missing(QStringLiteral(VORN_BINARY), quit, {QStringLiteral("--port=/dev/null/none")});
    ASSERT_TRUE(missing.Finish());
    EXPECT_EQ(missing.TraceLines().value(0), QStringLiteral("box\tvorn\tVORN Board Not Found"));

    Program wrong(QStringLiteral(VORN_BINARY), quit, {QStringLiteral("--port")});
    ASSERT_TRUE(wrong.Finish());
    EXPECT_EQ(wrong.Process().exitCode(), 2);
    EXPECT_TRUE(wrong.TraceLines().isEmpty()) << "a usage error opens no dialog";
}

// Without any display the toolkit could not start; a bad line is still refused with the usage
// status, and a toolkit option on it is no usage error.
TEST(Program, AUsageErrorExitsTwoWithoutADisplay) {
    vorn::test::PortEnvironment ports;
    // Empty values take variables out of the child's environment. QT_QPA_PLATFORM has to be among
    // them, since Program sets it to offscreen before these are applied.
    const QMap<QString, QString> noDisplay{{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                                           {QStringLiteral("DISPLAY"), QString()},
                                           {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
    // Each line has one fault of its own: an unknown option, the stray word COM1 after a complete
    // -platform xcb, and a --port without its device after -reverse.
    for (const QStringList& words :
         {QStringList{QStringLiteral("--bogus")},
          QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("COM1")},
          QStringList{QStringLiteral("-reverse"), QStringLiteral("--port")}}) {
        Program vorn(QStringLiteral(VORN_BINARY), {}, words, noDisplay);
        ASSERT_TRUE(vorn.Finish()) << words.join(u' ').toStdString();
        EXPECT_EQ(vorn.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vorn.Process().exitCode(), 2) << words.join(u' ').toStdString();
        EXPECT_TRUE(vorn.ErrorOutput().contains(QStringLiteral("Try 'vorn --help'.")))
            << vorn.ErrorOutput().toStdString();
    }
}

TEST(Program, AKernelConsoleItWasToldToOpenIsSaidOnStandardError) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim board;
    vorn::test::MachineTree machine;
    // The board's terminal is a kernel console of this machine: opened only because it is named.
    machine.Console(std::filesystem::path(board.SlavePath()).filename().string());
    const QString path = QString::fromStdString(board.SlavePath());
    // The variable goes to the child alone. The tree was given only the last part of the path, so
    // a terminal at /dev/pts/7 is known there as 7, while the warning must name the full path.
    Program named(QStringLiteral(VORN_BINARY), {QStringLiteral("VORN_UI_QUIT_ON_SHOW")},
                  {QStringLiteral("--port"), path},
                  {{QStringLiteral("VORN_SYSTEM_ROOT"), QString::fromStdString(machine.Root())}});
    ASSERT_TRUE(named.Finish());
    EXPECT_EQ(named.Process().exitCode(), 0);
    EXPECT_EQ(named.TraceLines(), QStringList{QString::fromLatin1(kShownLine)}) << "no box";
    EXPECT_TRUE(named.ErrorOutput().contains(QStringLiteral("vorn: warning: ") + path +
                                             QStringLiteral(" is a kernel console")))
        << named.ErrorOutput().toStdString();
}

TEST(Program, ARenamedExecutableCaptionsItsBoxesWithItsNewName) {
    vorn::test::PortEnvironment ports;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString renamed = QDir(folder.path()).filePath(QStringLiteral("Bus Tool.bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORN_BINARY), renamed));
    QFile::setPermissions(renamed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Program vorn(renamed, {QStringLiteral("VORN_UI_QUIT_ON_SHOW")});
    ASSERT_TRUE(vorn.Finish());
    // The extension goes and the blank stays: Bus Tool.bin gives Bus Tool. With no port set, the
    // box for the missing board is the first line traced.
    EXPECT_EQ(vorn.TraceLines().value(0), QStringLiteral("box\tBus Tool\tVORN Board Not Found"));
}

// A board whose identification is shorter than the 19 bytes read: the search waits out the
// read's time-out on it, long enough for a signal to come meanwhile.
sim::SimConfig ShortIdent() {
    sim::SimConfig config;
    config.ident = {'V', 'O', 'R', 'N'};
    return config;
}

sim::SimConfig SilentBoard() {
    sim::SimConfig config;
    config.identFault = sim::IdentFault::Silent;
    return config;
}

struct SearchSignal {
    const char* name;
    int signal;
    sim::SimConfig com1;
    bool found;                        // COM1 answers
    const char* sentAt = "dtr-pulse";  // the board's log line after which the signal is sent
};

// The first three cases differ only in the signal; the fourth swaps in a board that never
// identifies itself; the last sends the signal earlier, at the opening of the port instead of the
// pulse.
const SearchSignal kSearchSignals[] = {
    {"SigtermOnTheBoard", SIGTERM, ShortIdent(), true},
    {"SigintOnTheBoard", SIGINT, ShortIdent(), true},
    {"SighupOnTheBoard", SIGHUP, ShortIdent(), true},
    {"SigtermOnASilentPort", SIGTERM, SilentBoard(), false},
    // The search opens the port while the toolkit is still starting beside it.
    {"SigtermWhileTheToolkitStarts", SIGTERM, ShortIdent(), true, "open"},
};

class SignalDuringSearch : public testing::TestWithParam<SearchSignal> {};

// Signals the program while it is busy with COM1. Waiting for a line in COM1's log fixes that
// moment from outside: the port is open by then, so there is something to give back, and COM2 has
// not had its turn.
TEST_P(SignalDuringSearch, EndsItBeforeTheNextPortWithThePortGivenBackAndNoDialog) {
    const SearchSignal& c = GetParam();
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim com1(c.com1);
    // A board that would answer, so that going on to COM2 would leave traces in its log.
    vorn::test::RunningSim com2;
    ports.Set(1, com1.SlavePath());
    ports.Set(2, com2.SlavePath());
    Program vorn;
    ASSERT_TRUE(com1.WaitForLog(c.sentAt, std::chrono::milliseconds(kStartTimeoutMs)));
    ::kill(static_cast<pid_t>(vorn.Process().processId()), c.signal);
    ASSERT_TRUE(vorn.Finish());
    // QProcess reports CrashExit for a process that a signal killed, so NormalExit with code 0
    // shows that the program handled the signal and ended by its own path.
    EXPECT_EQ(vorn.Process().exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(vorn.Process().exitCode(), 0);
    EXPECT_TRUE(vorn.TraceLines().isEmpty()) << "the dialog or a box was shown";
    ASSERT_TRUE(com1.WaitForLog("close"));
    const std::vector<std::string> log = com1.LogLines();
    if (c.found) {
        // find returns end() for a line that is missing, and end() is not less than the position
        // of the close awaited above. The one comparison therefore fails both when DTR was never
        // dropped and when it was dropped after the close.
        const auto drop = std::find(log.begin(), log.end(), "dtr-drop");
        EXPECT_LT(drop, std::find(log.begin(), log.end(), "close")) << "DTR was not dropped";
    }
    EXPECT_TRUE(com2.LogLines().empty()) << "COM2 was tried after the signal";
    EXPECT_TRUE(std::filesystem::is_empty(ports.LockDir())) << "a lock file was left";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringSearch, testing::ValuesIn(kSearchSignals),
                         vorn::test::CaseName());

// The search runs beside the toolkit's start: a toolkit that cannot start (no display) ends the
// process, and the port the search holds is given back first, its lock with it.
TEST(Program, WithoutADisplayThePortOfTheSearchIsGivenBackBeforeTheToolkitEnds) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim board;
    ports.Set(1, board.SlavePath());
    const QMap<QString, QString> noDisplay{{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                                           {QStringLiteral("DISPLAY"), QString()},
                                           {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
    Program vorn(QStringLiteral(VORN_BINARY), {}, {}, noDisplay);
    ASSERT_TRUE(vorn.Finish());
    // Qt aborts when it can load no platform plugin, so a crash exit is accepted as well as a
    // non-zero code; only a normal exit with 0 fails.
    EXPECT_FALSE(vorn.Process().exitStatus() == QProcess::NormalExit &&
                 vorn.Process().exitCode() == 0)
        << "started without a display";
    EXPECT_TRUE(vorn.TraceLines().isEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(ports.LockDir())) << "a lock file was left";
    const std::vector<std::string> log = board.LogLines();
    // The toolkit may give up before the search has opened the port. An empty log is then no
    // failure, as there was nothing to give back.
    if (!log.empty()) {
        EXPECT_EQ(log.front(), "open");
        EXPECT_EQ(log.back(), "close") << "the port was not closed before the end";
        // end() - 1 is the last line, the close checked above. A missing dtr-drop yields end() and
        // fails here too.
        EXPECT_LT(std::find(log.begin(), log.end(), "dtr-drop"), log.end() - 1);
    }
}

// What a descriptor of another process points to, read from its /proc link. The error_code
// overload keeps a missing link from throwing: it comes back as "(closed)", which shows up
// readably in a failed comparison.
std::string FdTarget(qint64 pid, int fd) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? "(closed)" : target.string();
}

TEST(Program, StartedWithoutStandardInputAndOutputKeepsThePortOffThem) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim board;
    ports.Set(1, board.SlavePath());
    // The shell takes the word after its script as $0, here the program's path, and closes
    // descriptors 0 and 1 before the exec. The exec keeps the process id, so processId() below is
    // the program's own and terminate() reaches it. Standard error stays open for the trace.
    Program vorn(QStringLiteral("/bin/sh"), {},
                 {QStringLiteral("-c"), QStringLiteral(R"(exec "$0" <&- >&-)"),
                  QStringLiteral(VORN_BINARY)});
    ASSERT_TRUE(vorn.WaitForLine(QString::fromLatin1(kShownLine)));
    const qint64 pid = vorn.Process().processId();
    // A new descriptor gets the lowest free number, so with 0 and 1 closed the port could land on
    // them, and anything written to standard output would go to the board. /dev/null on both shows
    // that the places were filled.
    EXPECT_EQ(FdTarget(pid, STDIN_FILENO), "/dev/null");
    EXPECT_EQ(FdTarget(pid, STDOUT_FILENO), "/dev/null");
    vorn.Process().terminate();
    ASSERT_TRUE(vorn.Finish());
    EXPECT_EQ(vorn.Process().exitCode(), 0);
}

}  // namespace
}  // namespace vorn::ui::test
