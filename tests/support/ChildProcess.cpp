// posix_spawn with both output pipes; reading with poll so a silent child cannot hang a test.
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

// Starts a program with its output and error on two pipes and collects what it writes and how it
// ends. The constructor leaves this process holding the read ends; ReadLine takes output through
// m_outBuffer, which RestOfOutput later puts in front of whatever is still in the pipe.
// WaitForExit reaps the child and keeps its status in m_status, which the destructor checks before
// killing. Drain blocks until end of file, so the calls built on it belong after the child's end.
extern char** environ;

namespace vorn::test {
namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::chrono::milliseconds kWaitPoll{5};

// Takes the code from errno, so nothing that may change errno can come between the failing call
// and this one.
std::system_error SystemError(const char* what) {
    return std::system_error(errno, std::generic_category(), what);
}

// Reads whatever is there until end of file.
std::string Drain(int fd) {
    std::string text;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw SystemError("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are close-on-exec, but dup2 clears that flag on the copy, so descriptors 1 and 2
    // survive the exec.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    std::vector<std::string> copies(argv);
    for (auto& arg : copies) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    m_out = outPipe[0];
    m_err = errPipe[0];
    if (spawned != 0) {
        // posix_spawn returns its error number instead of setting errno, where SystemError looks.
        errno = spawned;
        throw SystemError("posix_spawn");
    }
}

ChildProcess::~ChildProcess() {
    if (!m_status) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_out);
    ::close(m_err);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The buffer comes before the clock, so a line already read is returned even with a
        // time-out of zero. With "a\nbc" buffered, this returns "a" and keeps "bc" for the next
        // call.
        if (auto end = m_outBuffer.find('\n'); end != std::string::npos) {
            std::string line = m_outBuffer.substr(0, end);
            m_outBuffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{m_out, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char chunk[kReadChunk];
        const ssize_t got = ::read(m_out, chunk, sizeof chunk);
        if (got <= 0) {
            return std::nullopt;
        }
        m_outBuffer.append(chunk, static_cast<std::size_t>(got));
    }
}

void ChildProcess::Signal(int signal) const {
    ::kill(m_pid, signal);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_status) {
        int status = 0;
        // Gives 0 while the child runs. Once the child is reaped, m_status keeps later calls from
        // waiting for it again.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        } else {
            std::this_thread::sleep_for(kWaitPoll);
        }
    }
    return m_status;
}

std::string ChildProcess::RestOfOutput() {
    return m_outBuffer + Drain(m_out);
}

std::string ChildProcess::ErrorOutput() {
    return Drain(m_err);
}

ChildEnd ChildProcess::RunToEnd(std::chrono::milliseconds timeout) {
    ChildEnd end;
    const auto wait = WaitForExit(timeout);
    if (!wait) {
        return end;
    }
    // A child ended by a signal leaves status at -1, yet its output is still taken; exit(3) gives
    // 3.
    if (WIFEXITED(*wait)) {
        end.status = WEXITSTATUS(*wait);
    }
    end.out = RestOfOutput();
    end.err = ErrorOutput();
    return end;
}

}  // namespace vorn::test
