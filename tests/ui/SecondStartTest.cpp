// A second vorn started while a first holds the board: the first window comes to the front for
// the same user, the second start says who holds the board, and the first refuses another user.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>

#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"
#include "tests/ui/ProgramProcess.h"

namespace vorn::ui::test {
namespace {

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
        // A refusing server may close before the request is written: that is a refusal too, and
        // no SIGPIPE to end the child.
        ::signal(SIGPIPE, SIG_IGN);
        if (::write(fd, kRequest, sizeof kRequest - 1) != sizeof kRequest - 1) {
            ::_exit(static_cast<int>(errno == EPIPE || errno == ECONNRESET ? Request::Refused
                                                                           : Request::Unreached));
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

}  // namespace
}  // namespace vorn::ui::test
