// The end: from the request to end (SIGTERM, which ends the dialog as Exit does) to the process
// gone, with the board on COM1 and with none; the port is closed on the way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

// Each iteration spawns a fresh vorn, blocks until its trace reports the dialog, then signals it
// and times only the wait for its exit. The board and the environment variables are set up before
// the loop, because each child gets its copy of environ when it is spawned. WaitUntilShown has to
// succeed before EndAndWait is called, so that start-up stays out of the figure. A run that fails
// either step stops the benchmark with an error.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Limits each poll, not the whole wait: any output that arrives starts the ten seconds again.
constexpr int kShownWaitMs = 10000;

// vorn run until its trace says "shown"; its standard error on a pipe.
class ShownProgram {
  public:
    ShownProgram() {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        m_trace = pipeEnds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicate on standard error loses close-on-exec, while both original ends vanish at
        // exec. With the parent's write end closed below, a child that dies early gives end of
        // file instead of a full time-out.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        std::string program = VORN_BINARY;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
    }
    ~ShownProgram() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_trace >= 0) {
            ::close(m_trace);
        }
    }
    ShownProgram(const ShownProgram&) = delete;
    ShownProgram& operator=(const ShownProgram&) = delete;

    bool WaitUntilShown() {
        std::string seen;
        // Output is gathered across reads because the marker may be split, say "sho" and then
        // "wn\n".
        while (m_pid > 0 && seen.find("shown\n") == std::string::npos) {
            pollfd ready{m_trace, POLLIN, 0};
            char chunk[512];
            if (::poll(&ready, 1, kShownWaitMs) <= 0) {
                return false;
            }
            const ssize_t got = ::read(m_trace, chunk, sizeof chunk);
            if (got <= 0) {
                return false;
            }
            seen.append(chunk, static_cast<std::size_t>(got));
        }
        return m_pid > 0;
    }
    // Sends SIGTERM and waits for the process; the seconds it took, nullopt when it failed.
    std::optional<double> EndAndWait() {
        const auto start = Clock::now();
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The process has been waited for, so the destructor must not signal or wait for this pid
        // again.
        m_pid = -1;
        // Death by the signal itself counts as failure: only a normal exit with status 0 gives a
        // time.
        if (ended <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return std::nullopt;
        }
        return seconds;
    }

  private:
    pid_t m_pid = -1;
    int m_trace = -1;
};

void BM_ProgramEndAfterRequest(benchmark::State& state) {
    const bool withAdapter = state.range(0) != 0;
    vorn::test::PortEnvironment ports;
    std::unique_ptr<vorn::test::RunningSim> sim;
    if (withAdapter) {
        vorn::sim::SimConfig config;
        config.keepLog = false;
        sim = std::make_unique<vorn::test::RunningSim>(std::move(config));
        ports.Set(1, sim->SlavePath());
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VORN_UI_TRACE", "1", 1);  // "shown", and the not-found box dismissed at once
    double worst = 0;
    for (auto _ : state) {
        ShownProgram vorn;
        if (!vorn.WaitUntilShown()) {
            state.SkipWithError("vorn did not show its dialog");
            break;
        }
        const std::optional<double> seconds = vorn.EndAndWait();
        if (!seconds) {
            state.SkipWithError("vorn did not end cleanly");
            break;
        }
        // Manual timing leaves the spawn and the wait for the dialog out of the result.
        state.SetIterationTime(*seconds);
        worst = std::max(worst, *seconds);
    }
    ::unsetenv("VORN_UI_TRACE");
    state.counters["worst_ms"] = worst * 1e3;
    state.SetLabel(withAdapter ? "adapter on COM1" : "no adapter");
}
BENCHMARK(BM_ProgramEndAfterRequest)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
