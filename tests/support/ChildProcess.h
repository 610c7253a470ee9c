// A program run as a child process with its standard output and error captured through pipes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test {

// How a child ended and what it wrote.
struct ChildEnd {
    int status = -1;  // exit status; -1 when it did not exit normally within the time-out
    std::string out;
    std::string err;
};

class ChildProcess {
  public:
    // Starts argv[0] with the rest as arguments and this process's environment; throws
    // std::system_error when it cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv);
    // Kills and reaps a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of standard output, without its newline; nullopt at end of output or time-out.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    void Signal(int signal) const;
    pid_t Pid() const { return m_pid; }
    // The wait status once the child has ended, nullopt when it still runs after the time-out.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // What is left on standard output and error; call after the child has ended.
    std::string RestOfOutput();
    std::string ErrorOutput();
    // Waits for the end, then takes what is left of both outputs.
    ChildEnd RunToEnd(std::chrono::milliseconds timeout);

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outBuffer;
    std::optional<int> m_status;
};

}  // namespace vorn::test
