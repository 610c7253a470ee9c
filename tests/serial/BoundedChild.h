// Runs a piece of a test in a child process that an alarm ends: code that a planted file would
// hang fails its test at the limit instead of blocking the suite.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace vorn::test {

enum class ChildEnd { Passed, Failed, HungUp };

// body's result, or HungUp when it had not returned within limitSeconds.
inline ChildEnd RunBounded(unsigned limitSeconds, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(limitSeconds);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return ChildEnd::Failed;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return ChildEnd::HungUp;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::Passed : ChildEnd::Failed;
}

}  // namespace vorn::test
