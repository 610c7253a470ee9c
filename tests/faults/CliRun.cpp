// Child runs of vorn-cli, timed by the clock and by the CPU time the kernel charged to them.
#include "tests/faults/CliRun.h"

#include <sys/resource.h>

#include <algorithm>
#include <utility>

#include "tests/support/ChildProcess.h"

namespace vorn::faults {
namespace {

std::chrono::microseconds ChildrenCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto time = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return time(usage.ru_utime) + time(usage.ru_stime);
}

}  // namespace

std::vector<std::string> CliArgv(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VORN_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

CliRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& before) {
    std::vector<std::string> argv = before;
    const std::vector<std::string> cli = CliArgv(args);
    argv.insert(argv.end(), cli.begin(), cli.end());

    CliRun run;
    // Children reaped before this one are already counted, so the difference is this child's.
    const auto cpuBefore = ChildrenCpu();
    const auto start = std::chrono::steady_clock::now();
    vorn::test::ChildProcess child(argv);
    vorn::test::ChildEnd end = child.RunToEnd(kRunLimit);
    run.wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    run.cpu = ChildrenCpu() - cpuBefore;
    run.status = end.status;
    run.out = std::move(end.out);
    run.err = std::move(end.err);
    return run;
}

std::size_t CountLines(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.starts_with(prefix); }));
}

}  // namespace vorn::faults
