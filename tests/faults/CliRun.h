// vorn-cli run to its end as a child process, with its output, exit status, wall and CPU time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vorn::faults {

// Generous: it only catches a program that hangs.
inline constexpr std::chrono::seconds kRunLimit{60};

struct CliRun {
    int status = -1;  // exit status; -1 when the program did not exit normally in time
    std::string out;
    std::string err;
    std::chrono::microseconds wall{};
    std::chrono::microseconds cpu{};  // user and system time of the child
};

// Runs vorn-cli with args; `before` goes in front of the program (e.g. setpriv and its options).
CliRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& before = {});

// The command line for a ChildProcess that runs vorn-cli with these args.
std::vector<std::string> CliArgv(const std::vector<std::string>& args);

// Lines of text that start with prefix.
std::size_t CountLines(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace vorn::faults
