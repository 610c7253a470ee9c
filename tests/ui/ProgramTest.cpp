// The built vorn program as the operator meets it: start-up, the report, the end, the port.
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
#include "ui/EndSignals.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

constexpr int kStartTimeoutMs = 10000;
constexpr char kShownLine[] = "shown";
constexpr char kRaisedLine[] = "raised";

// The program, offscreen, with the trace hook (and any others) switched on.
class Program {
  public:
    // `variables`: more of the environment; an empty value takes the variable out.
    explicit Program(const QString& path = QStringLiteral(VORN_BINARY),
                     const QStringList& hooks = {}, const QStringList& arguments = {},
                     const QMap<QString, QString>& variables = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VORN_UI_TRACE"), QStringLiteral("1"));
        for (const QString& hook : hooks) {
            environment.insert(hook, QStringLiteral("1"));
        }
        for (auto variable = variables.begin(); variable != variables.end(); ++variable) {
            if (variable.value().isEmpty()) {
                environment.remove(variable.key());
            } else {
                environment.insert(variable.key(), variable.value());
            }
        }
        m_process.setProcessEnvironment(environment);
        m_process.setReadChannel(QProcess::StandardError);  // where the trace goes
        m_process.start(path, arguments);
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the program has traced this line; false when it never did.
    bool WaitForLine(const QString& line) {
        while (!TraceLines().contains(line)) {
            if (!m_process.waitForReadyRead(kStartTimeoutMs)) {
                return TraceLines().contains(line);
            }
        }
        return true;
    }
    // The hook's lines ("box ...", "shown"), without the toolkit's own chatter.
    QStringList TraceLines() {
        m_stderr += m_process.readAllStandardError();
        QStringList lines;
        for (const QString& line : QString::fromLocal8Bit(m_stderr).split(u'\n')) {
            if (line.startsWith(QStringLiteral("box\t")) || line == QLatin1String(kShownLine) ||
                line == QLatin1String(kRaisedLine)) {
                lines << line;
            }
        }
        return lines;
    }
    // Everything written to standard error so far, a box's text of several lines included.
    QString ErrorOutput() {
        TraceLines();
        return QString::fromLocal8Bit(m_stderr);
    }
    bool Finish() { return m_process.waitForFinished(kStartTimeoutMs); }
    QProcess& Process() { return m_process; }

  private:
    QProcess m_process;
    QByteArray m_stderr;
};

std::vector<std::string> Matching(const std::vector<std::string>& lines, std::string_view line) {
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [line](const std::string& l) { return l == line; });
    return found;
}

TEST(Program, FindsTheAdapterGreetsAndClosesThePortWhenTerminated) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim board;
    ports.Set(1, board.SlavePath());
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

// A first vorn holding the board on COM1, with a runtime folder of the test's own (0700, as
// the user's private one is), where it listens for a second start.
class FirstStart : public testing::Test {
  protected:
    void SetUp() override {
        m_ports.Set(1, m_board.SlavePath());
        ASSERT_TRUE(m_runtime.isValid());
        m_first.emplace(QStringLiteral(VORN_BINARY), QStringList{}, QStringList{}, Session());
        ASSERT_TRUE(m_first->WaitForLine(QString::fromLatin1(kShownLine)));
    }

    QMap<QString, QString> Session() const {
        return {{QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path()}};
    }
    std::string SocketPath() {
        return m_runtime.path().toStdString() + "/vorn-" +
               std::to_string(m_first->Process().processId()) + ".socket";
    }
    // The second start's own box, naming the first as the board's holder.
    QString HolderBox() {
        return QStringLiteral(
                   "box\tvorn\tVORN Board Not Found\n\nCOM1 (%1) is in use by vorn (process %2)\n")
            .arg(QString::fromStdString(m_board.SlavePath()))
            .arg(m_first->Process().processId());
    }
    Program& First() { return *m_first; }

    vorn::test::PortEnvironment m_ports;
    vorn::test::RunningSim m_board;
    QTemporaryDir m_runtime;
    std::optional<Program> m_first;
};

// A second start while the first holds the board: the same user's first window comes to the
// front, and the second start ends without a window or a box of its own.
TEST_F(FirstStart, ASecondStartOnTheSameBoardBringsTheFirstWindowToTheFront) {
    Program second(QStringLiteral(VORN_BINARY), {}, {}, Session());
    ASSERT_TRUE(second.Finish()) << "the second start opened a window of its own";
    EXPECT_EQ(second.Process().exitCode(), 0);
    EXPECT_TRUE(second.TraceLines().isEmpty()) << second.ErrorOutput().toStdString();
    EXPECT_TRUE(First().WaitForLine(QString::fromLatin1(kRaisedLine)));
    EXPECT_EQ(Matching(m_board.LogLines(), "open").size(), 1u) << "the second touched the board";

    First().Process().terminate();
    ASSERT_TRUE(First().Finish());
    EXPECT_TRUE(m_board.WaitForLog("close"));
}

// Without a way to reach the first (another session, no runtime folder), the second start says
// in its box which program holds the board.
TEST_F(FirstStart, ABusyBoardsBoxNamesTheProgramHoldingIt) {
    Program second(QStringLiteral(VORN_BINARY), {QStringLiteral("VORN_UI_QUIT_ON_SHOW")}, {},
                   {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}});
    ASSERT_TRUE(second.Finish());
    EXPECT_TRUE(second.ErrorOutput().contains(HolderBox())) << second.ErrorOutput().toStdString();
    EXPECT_FALSE(First().TraceLines().contains(QString::fromLatin1(kRaisedLine)));
}

// What a request from another user met at a running vorn's socket.
enum class Request { Refused, Answered, Unreached };

// Sends the hand-over request as the user `user` from a child, the way a second start would,
// and reads until the server closes.
Request AskAs(const passwd& user, const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        return Request::Unreached;
    }
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 ||
            ::setuid(user.pw_uid) != 0) {
            ::_exit(static_cast<int>(Request::Unreached));
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(static_cast<int>(Request::Unreached));
        }
        constexpr char kRequest[] = "raise\n";
        if (::write(fd, kRequest, sizeof kRequest - 1) != sizeof kRequest - 1) {
            ::_exit(static_cast<int>(Request::Unreached));
        }
        char answer[16];
        // Closed (or reset) without a byte: refused.
        ::_exit(static_cast<int>(::read(fd, answer, sizeof answer) > 0 ? Request::Answered
                                                                       : Request::Refused));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return Request::Unreached;
    }
    return static_cast<Request>(WEXITSTATUS(status));
}

// The first start, and a user other than ours to act as: root only.
class FirstStartAndAnotherUser : public FirstStart {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can act as another user";
        }
        m_other = ::getpwnam("nobody");
        if (m_other == nullptr || m_other->pw_uid == 0) {
            GTEST_SKIP() << "there is no user nobody to act as";
        }
        FirstStart::SetUp();
    }

    const passwd* m_other = nullptr;
};

// The socket's folder and file opened to everyone, as a wrong umask or a shared runtime folder
// would leave them: the server's own check of the peer is then all that stands in the way.
TEST_F(FirstStartAndAnotherUser, ARequestFromAnotherUserIsRefusedAndTheWindowStaysWhereItIs) {
    const std::string folder = m_runtime.path().toStdString();
    const std::string socketPath = SocketPath();
    ASSERT_TRUE(std::filesystem::exists(socketPath)) << "the first start does not listen";
    const std::vector<std::string> logBefore = m_board.LogLines();

    std::filesystem::permissions(folder, std::filesystem::perms(0711));
    std::filesystem::permissions(socketPath, std::filesystem::perms(0777));
    EXPECT_EQ(AskAs(*m_other, socketPath), Request::Refused);
    std::filesystem::permissions(folder, std::filesystem::perms(0700));
    EXPECT_EQ(First().Process().state(), QProcess::Running);
    EXPECT_EQ(First().TraceLines(), QStringList{QString::fromLatin1(kShownLine)});
    EXPECT_EQ(m_board.LogLines(), logBefore) << "the request reached the board";

    // A second start of the same user is still served, and the window comes forward once:
    // nothing was done for the other user.
    Program second(QStringLiteral(VORN_BINARY), {}, {}, Session());
    ASSERT_TRUE(second.Finish()) << "the second start opened a window of its own";
    EXPECT_TRUE(second.TraceLines().isEmpty()) << second.ErrorOutput().toStdString();
    ASSERT_TRUE(First().WaitForLine(QString::fromLatin1(kRaisedLine)));
    EXPECT_EQ(First().TraceLines(),
              (QStringList{QString::fromLatin1(kShownLine), QString::fromLatin1(kRaisedLine)}));

    First().Process().terminate();
    ASSERT_TRUE(First().Finish());
    EXPECT_TRUE(m_board.WaitForLog("close"));
}

// The first start's socket handed to another user: the second start does not trust it, asks
// nothing, and says in its own box who holds the board.
TEST_F(FirstStartAndAnotherUser, ASocketOfAnotherUserIsNotAskedAndTheSecondStartShowsItsBox) {
    const std::string socketPath = SocketPath();
    ASSERT_EQ(::chown(socketPath.c_str(), m_other->pw_uid, m_other->pw_gid), 0);

    Program second(QStringLiteral(VORN_BINARY), {QStringLiteral("VORN_UI_QUIT_ON_SHOW")}, {},
                   Session());
    ASSERT_TRUE(second.Finish());
    EXPECT_TRUE(second.ErrorOutput().contains(HolderBox())) << second.ErrorOutput().toStdString();
    EXPECT_TRUE(second.TraceLines().contains(QString::fromLatin1(kShownLine)));

    First().Process().terminate();
    ASSERT_TRUE(First().Finish());  // all of its trace read
    EXPECT_EQ(First().TraceLines(), QStringList{QString::fromLatin1(kShownLine)})
        << "the first was asked to come forward";
}

TEST(Program, ExitPathClosesThePortOnceAfterTheDialog) {
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim board;
    ports.Set(1, board.SlavePath());
    Program vorn(QStringLiteral(VORN_BINARY), {QStringLiteral("VORN_UI_QUIT_ON_SHOW")});
    ASSERT_TRUE(vorn.Finish());
    EXPECT_EQ(vorn.Process().exitCode(), 0);
    EXPECT_EQ(vorn.TraceLines(), QStringList{QString::fromLatin1(kShownLine)});
    ASSERT_TRUE(board.WaitForLog("close"));
    const std::vector<std::string> log = board.LogLines();
    EXPECT_EQ(Matching(log, "open").size(), 1u);
    EXPECT_EQ(log.back(), "close");
}

TEST(Program, WithoutAdapterTheBoxComesBeforeTheDialog) {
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
    const QMap<QString, QString> noDisplay{{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                                           {QStringLiteral("DISPLAY"), QString()},
                                           {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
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

const SearchSignal kSearchSignals[] = {
    {"SigtermOnTheBoard", SIGTERM, ShortIdent(), true},
    {"SigintOnTheBoard", SIGINT, ShortIdent(), true},
    {"SighupOnTheBoard", SIGHUP, ShortIdent(), true},
    {"SigtermOnASilentPort", SIGTERM, SilentBoard(), false},
    // The search opens the port while the toolkit is still starting beside it.
    {"SigtermWhileTheToolkitStarts", SIGTERM, ShortIdent(), true, "open"},
};

class SignalDuringSearch : public testing::TestWithParam<SearchSignal> {};

TEST_P(SignalDuringSearch, EndsItBeforeTheNextPortWithThePortGivenBackAndNoDialog) {
    const SearchSignal& c = GetParam();
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim com1(c.com1);
    vorn::test::RunningSim com2;
    ports.Set(1, com1.SlavePath());
    ports.Set(2, com2.SlavePath());
    Program vorn;
    ASSERT_TRUE(com1.WaitForLog(c.sentAt, std::chrono::milliseconds(kStartTimeoutMs)));
    ::kill(static_cast<pid_t>(vorn.Process().processId()), c.signal);
    ASSERT_TRUE(vorn.Finish());
    EXPECT_EQ(vorn.Process().exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(vorn.Process().exitCode(), 0);
    EXPECT_TRUE(vorn.TraceLines().isEmpty()) << "the dialog or a box was shown";
    ASSERT_TRUE(com1.WaitForLog("close"));
    const std::vector<std::string> log = com1.LogLines();
    if (c.found) {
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
    EXPECT_FALSE(vorn.Process().exitStatus() == QProcess::NormalExit &&
                 vorn.Process().exitCode() == 0)
        << "started without a display";
    EXPECT_TRUE(vorn.TraceLines().isEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(ports.LockDir())) << "a lock file was left";
    const std::vector<std::string> log = board.LogLines();
    if (!log.empty()) {
        EXPECT_EQ(log.front(), "open");
        EXPECT_EQ(log.back(), "close") << "the port was not closed before the end";
        EXPECT_LT(std::find(log.begin(), log.end(), "dtr-drop"), log.end() - 1);
    }
}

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
    Program vorn(QStringLiteral("/bin/sh"), {},
                 {QStringLiteral("-c"), QStringLiteral(R"(exec "$0" <&- >&-)"),
                  QStringLiteral(VORN_BINARY)});
    ASSERT_TRUE(vorn.WaitForLine(QString::fromLatin1(kShownLine)));
    const qint64 pid = vorn.Process().processId();
    EXPECT_EQ(FdTarget(pid, STDIN_FILENO), "/dev/null");
    EXPECT_EQ(FdTarget(pid, STDOUT_FILENO), "/dev/null");
    vorn.Process().terminate();
    ASSERT_TRUE(vorn.Finish());
    EXPECT_EQ(vorn.Process().exitCode(), 0);
}

// The handlers themselves, in this process.
class EndSignalsHandlers : public testing::Test {
  protected:
    void SetUp() override {
        ::sigaction(SIGHUP, nullptr, &m_savedHangUp);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGHUP, &ignore, nullptr);  // as nohup hands it on
    }
    void TearDown() override { ::sigaction(SIGHUP, &m_savedHangUp, nullptr); }

    static void* Handler(int signal) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        return reinterpret_cast<void*>(current.sa_handler);
    }

    struct sigaction m_savedHangUp {};
};

TEST_F(EndSignalsHandlers, AnInheritedIgnoredSignalStaysIgnoredAndTheRestAreRestored) {
    void* const before = Handler(SIGTERM);
    {
        const EndSignals endSignals;
        EXPECT_EQ(Handler(SIGHUP), reinterpret_cast<void*>(SIG_IGN));
        EXPECT_NE(Handler(SIGTERM), before);
        EXPECT_NE(Handler(SIGINT), reinterpret_cast<void*>(SIG_DFL));
        EXPECT_FALSE(endSignals.Caught());
    }
    EXPECT_EQ(Handler(SIGTERM), before);
}

TEST_F(EndSignalsHandlers, TheHandlerKeepsErrnoEvenWhenItsPipeIsFull) {
    const EndSignals endSignals;
    // Nobody reads the pipe: once it is full, the handler's write fails with EAGAIN.
    constexpr int kMoreThanAPipeHolds = 70000;
    for (int i = 0; i < kMoreThanAPipeHolds; ++i) {
        errno = EDOM;
        std::raise(SIGTERM);
        ASSERT_EQ(errno, EDOM) << "after " << i << " signals";
    }
    EXPECT_TRUE(endSignals.Caught());
}

}  // namespace
}  // namespace vorn::ui::test
