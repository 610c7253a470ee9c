// Where a running vorn listens for a second start: only in a runtime folder private to the user.
#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/CaseName.h"
#include "ui/WindowHandOver.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

// Tests both ends of the hand-over from a second start to a running program: where the socket may
// lie, whom the client believes and what the server answers. The path depends on XDG_RUNTIME_DIR,
// so each test sets that variable through ScopedVariable or PrivateRuntime before it asks for a
// path. The client meets a forked listener whose file or process may belong to another user. The
// server gets its requests from a second thread, while ServeWhile keeps the event loop running on
// the first.
constexpr long kPid = 4711;

// Sets a variable for the length of a test and puts back what was there.
class ScopedVariable {
  public:
    // The old state is read here, before the body changes the variable. m_had keeps a variable
    // that was set but empty apart from one that was not set.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        // A null array removes the variable; an empty one that is not null would set it to
        // nothing.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    // A copy would put the old value back a second time, perhaps over a newer one.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

enum class Folder { Private, OpenToGroup, OpenToAll, LinkToPrivate, Relative, Unset };

struct PlaceCase {
    const char* name;
    Folder folder;
    bool usable;
};

class HandOverPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(HandOverPlace, IsAPrivateFolderOfTheUserOrNone) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkdir(runtime));
    // The mode mkdir gives depends on the umask; chmod makes it exactly 0700 whatever that is.
    ASSERT_EQ(::chmod(runtime.toLocal8Bit().constData(), 0700), 0);
    QByteArray value = runtime.toLocal8Bit();
    switch (GetParam().folder) {
        case Folder::OpenToGroup:
            ASSERT_EQ(::chmod(value.constData(), 0770), 0);
            break;
        case Folder::OpenToAll:
            // The mode usual for /tmp: the sticky bit limits who may delete files, but anyone may
            // still create them.
            ASSERT_EQ(::chmod(value.constData(), 01777), 0);
            break;
        case Folder::LinkToPrivate: {
            // The link leads to the same 0700 folder that the Private case accepts, so the link
            // alone is the reason to refuse.
            const QString link = scratch.filePath(QStringLiteral("link"));
            std::filesystem::create_symlink(runtime.toStdString(), link.toStdString());
            value = link.toLocal8Bit();
            break;
        }
        case Folder::Relative:
            value = "runtime";
            break;
        case Folder::Unset:
            value = QByteArray();
            break;
        case Folder::Private:
            break;
    }
    // Set only after the switch has chosen the value, and before HandOverSocketPath is called.
    const ScopedVariable variable("XDG_RUNTIME_DIR", value);
    const QString path = HandOverSocketPath(kPid);
    if (GetParam().usable) {
        EXPECT_EQ(path, runtime + QStringLiteral("/vorn-4711.socket"));
    } else {
        EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        EXPECT_FALSE(AskToComeForward(kPid));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, HandOverPlace,
                         testing::Values(PlaceCase{"Private", Folder::Private, true},
                                         PlaceCase{"OpenToGroup", Folder::OpenToGroup, false},
                                         PlaceCase{"OpenToAll", Folder::OpenToAll, false},
                                         PlaceCase{"LinkToPrivate", Folder::LinkToPrivate, false},
                                         PlaceCase{"Relative", Folder::Relative, false},
                                         PlaceCase{"Unset", Folder::Unset, false}),
                         vorn::test::CaseName());

// Who stands behind a socket named for a running vorn: the file's owner and the process that
// listens on it, this user or another.
struct StrangerCase {
    const char* name;
    bool fileOfOther;
    // The child changes user before listen, because Linux reports a listening peer's credentials
    // as they were at that call.
    bool listenerOfOther;
    const char* seen;  // what the listener saw: C for a connection, R for the request
    bool handedOver;
};

class HandOverToStranger : public testing::TestWithParam<StrangerCase> {};

// The listener answers "raised" the moment anyone connects, before it hears a request: only the
// client's own checks keep it from taking that for a hand-over.
TEST_P(HandOverToStranger, IsHandedOverOnlyWhenFileAndListenerAreOurs) {
    const StrangerCase& param = GetParam();
    // Looked up before the fork, like the folder name below, so that the child only reads what is
    // already in memory.
    const passwd* other = ::getpwnam("nobody");
    if (param.fileOfOther || param.listenerOfOther) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can give a socket to another user or listen as one";
        }
        if (other == nullptr || other->pw_uid == 0) {
            GTEST_SKIP() << "there is no user nobody to stand behind the socket";
        }
    }
    QTemporaryDir runtime;  // 0700, this user's
    ASSERT_TRUE(runtime.isValid());
    const ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const std::string folder = runtime.path().toStdString();
    // Three pipes join parent and child: on ready the child reports that it listens, on seen it
    // leaves its marks, and done carries no data; the parent closes it to release a child nobody
    // connected to.
    int ready[2];
    int seen[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(seen), 0);
    ASSERT_EQ(::pipe(done), 0);

    const pid_t listener = ::fork();
    if (listener == 0) {
        // No allocation and no lock from here on: the parent has threads.
        ::alarm(10);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The name holds the child's own process id, the same number the parent gets from fork and
        // passes to AskToComeForward.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/vorn-%ld.socket",
                      folder.c_str(), static_cast<long>(::getpid()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The order matters: bind creates the file, chown needs root, and the group must change
        // before the user, since afterwards the right to do so is gone. "L" is written last, so
        // the parent connects only to a socket that listens.
        if (fd < 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            (param.fileOfOther && ::chown(address.sun_path, other->pw_uid, other->pw_gid) != 0) ||
            (param.listenerOfOther &&
             (::setgid(other->pw_gid) != 0 || ::setuid(other->pw_uid) != 0)) ||
            ::listen(fd, 1) != 0 || ::write(ready[1], "L", 1) != 1) {
            ::_exit(1);
        }
        pollfd waits[2] = {{fd, POLLIN, 0}, {done[0], POLLIN, 0}};
        ::close(done[1]);
        // Closing done in the parent wakes this poll with a hang-up, provided the child has closed
        // its own copy of the writing end. If both are ready the connection wins, so a client that
        // came and went still leaves its "C".
        if (::poll(waits, 2, -1) < 1 || (waits[0].revents & POLLIN) == 0) {
            ::_exit(0);  // the client is through without connecting
        }
        const int connection = ::accept(fd, nullptr, nullptr);
        if (connection < 0 || ::write(seen[1], "C", 1) != 1) {
            ::_exit(1);
        }
        // A client that has already gone fails this send, and that is all.
        constexpr char kAnswer[] = "raised\n";
        ::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        // Zeroed and read one byte short, so the text always ends in a null for strcmp.
        char request[16] = {};
        if (::read(connection, request, sizeof request - 1) > 0 &&
            std::strcmp(request, "raise\n") == 0 && ::write(seen[1], "R", 1) != 1) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ASSERT_GT(listener, 0);
    ::close(ready[1]);
    ::close(seen[1]);
    ::close(done[0]);
    char mark = 0;
    // Gives one byte, or end of file if the child failed during set-up; the parent sees that end
    // only because it closed its own ready[1].
    const bool listening = ::read(ready[0], &mark, 1) == 1;
    const bool handedOver = listening && AskToComeForward(listener);
    ::close(done[1]);  // the client is through: a listener still waiting ends
    int status = 0;
    ASSERT_EQ(::waitpid(listener, &status, 0), listener);
    std::string marks;
    // The child has ended and the parent's writing end is closed, so the loop stops at end of
    // file, with "CR" after a full hand-over.
    while (::read(seen[0], &mark, 1) == 1) {
        marks += mark;
    }
    ::close(ready[0]);
    ::close(seen[0]);
    // Checked only now, so that a failure leaves no child unreaped and no pipe open.
    ASSERT_TRUE(listening) << "the listener could not be set up";
    // A child killed by its alarm did not exit normally, so WIFEXITED is false for one that hung.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the listener failed or hung";
    EXPECT_EQ(handedOver, param.handedOver);
    EXPECT_EQ(marks, param.seen);
}

// With another user's file the client must not even connect, hence no mark. With another user's
// listener it connects, "C", but must leave without sending its request.
INSTANTIATE_TEST_SUITE_P(Sockets, HandOverToStranger,
                         testing::Values(StrangerCase{"OursThroughout", false, false, "CR", true},
                                         StrangerCase{"FileOfAnotherUser", true, false, "", false},
                                         StrangerCase{"ListenerOfAnotherUser", false, true, "C",
                                                      false}),
                         vorn::test::CaseName());


// A private runtime folder of its own for the length of a test.
class PrivateRuntime {
  public:
    PrivateRuntime() {
        const QString runtime = m_scratch.filePath(QStringLiteral("runtime"));
        QDir().mkdir(runtime);
        ::chmod(runtime.toLocal8Bit().constData(), 0700);
        m_variable.emplace("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }

  private:
    QTemporaryDir m_scratch;
    // Declared after m_scratch and so destroyed first: the variable is put back before the folder
    // is removed. It is optional because its value is known only in the constructor's body.
    std::optional<ScopedVariable> m_variable;
};

// Runs `client` on a thread of its own while this thread's event loop serves the server.
void ServeWhile(const std::function<void()>& client) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        client();
        done = true;
    });
    // Longer than the 10 seconds Exchange waits for data, so a silent server ends the client
    // first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // After the join the caller can read what the client wrote without a lock.
    thread.join();
}

// Sends `request` and ends the writing side, as a client gone after it; reads what comes back
// until the server closes.
std::string Exchange(const QString& path, const std::string& request) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray local = path.toLocal8Bit();
    // No terminator is copied; the zeroed address supplies it, so the path must be shorter than
    // sun_path.
    std::memcpy(address.sun_path, local.constData(), static_cast<size_t>(local.size()));
    const timeval wait{10, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size()) &&
        ::shutdown(socket, SHUT_WR) == 0) {
        char chunk[64];
        // Zero means the server closed, a negative result an error or the timeout; either ends the
        // loop. An answer in several pieces is joined.
        for (ssize_t got = 0; (got = ::recv(socket, chunk, sizeof chunk, 0)) > 0;) {
            answer.append(chunk, static_cast<size_t>(got));
        }
    }
    ::close(socket);
    return answer;
}

struct RequestCase {
    const char* name;
    std::string request;
    std::string answer;
    int comeForward;
};

class HandOverRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(HandOverRequest, OnlyTheRaiseLineIsAnsweredAndBringsTheWindowForward) {
    // Made before the server, which needs the folder, and destroyed after it.
    const PrivateRuntime runtime;
    const HandOverServer server;
    ASSERT_TRUE(server.Listening());
    int comeForward = 0;
    // Without a receiver object the lambda runs directly in the emitting thread. The server is
    // served on this thread, so a plain int will do.
    QObject::connect(&server, &HandOverServer::ComeForward, [&comeForward] { ++comeForward; });
    std::string answer;
    ServeWhile([&] { answer = Exchange(HandOverSocketPath(::getpid()), GetParam().request); });
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(comeForward, GetParam().comeForward);
}

// Only the exact line counts: "rai" ends before its newline, "raise now" merely begins like the
// request, and 200 letters never form a line.
INSTANTIATE_TEST_SUITE_P(Requests, HandOverRequest,
                         testing::Values(RequestCase{"Raise", "raise\n", "raised\n", 1},
                                         RequestCase{"CutShort", "rai", "", 0},
                                         RequestCase{"OtherLine", "lower\n", "", 0},
                                         RequestCase{"RaiseWithMore", "raise now\n", "", 0},
                                         RequestCase{"EndlessLine", std::string(200, 'r'), "", 0}),
                         vorn::test::CaseName());

TEST(HandOverServer, AnswersASecondStartAndLeavesNoSocketBehind) {
    const PrivateRuntime runtime;
    const QString path = HandOverSocketPath(::getpid());
    {
        const HandOverServer server;
        ASSERT_TRUE(server.Listening());
        struct stat info {};
        // lstat does not follow links, so a link to a socket would fail the next check.
        ASSERT_EQ(::lstat(path.toLocal8Bit().constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        int comeForward = 0;
        QObject::connect(&server, &HandOverServer::ComeForward, [&comeForward] { ++comeForward; });
        bool answered = false;
        // Client and server share this process. Asked on this thread, the client would block the
        // event loop that has to answer it.
        ServeWhile([&] { answered = AskToComeForward(::getpid()); });
        EXPECT_TRUE(answered);
        EXPECT_EQ(comeForward, 1);
        // Another process id is not the one that listens there.
        EXPECT_FALSE(AskToComeForward(kPid));
    }
    // The inner block has ended, so the server's destructor has run and must have removed the
    // file.
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace vorn::ui::test
