// In-process runs of vorn-cli against a simulator thread.
#include "tests/cli/SimBench.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "cli/CliMain.h"

namespace vorn::cli::test {
namespace {

constexpr std::string_view kCommandPrefix = "cmd ";
constexpr std::size_t kCommandTextLength = 5;  // "a1 a0"

}  // namespace

CliResult RunCliWith(const std::vector<std::string>& args, const std::string& input,
                     bool interactive) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    CliResult result;
    result.status = RunCli(args, out, err, Console{in, interactive});
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::vector<std::string> CommandsSent(const std::vector<std::string>& log) {
    std::vector<std::string> commands;
    for (const auto& line : log) {
        if (line.starts_with(kCommandPrefix)) {
            commands.push_back(line.substr(kCommandPrefix.size(), kCommandTextLength));
        }
    }
    return commands;
}

vorn::sim::SimConfig WithFault(vorn::sim::CommandFault fault, std::set<std::uint8_t> codes) {
    vorn::sim::SimConfig config;
    config.commandFault = fault;
    config.faultCodes = std::move(codes);
    return config;
}

SimBench::SimBench(vorn::sim::SimConfig config, int comNumber) : m_sim(std::move(config)) {
    m_ports.Set(comNumber, m_sim.SlavePath());
}

CliResult SimBench::Run(const std::vector<std::string>& args, const std::string& input,
                        bool interactive) {
    m_sim.ClearLog();
    CliResult result = RunCliWith(args, input, interactive);
    const auto log = m_sim.LogLines();
    // The simulator logs the close on its own thread, a moment after the program's side closed;
    // a board that hung up on the program logs its disconnect instead.
    if (std::find(log.begin(), log.end(), "open") != log.end()) {
        m_sim.WaitForLog(
            [](const std::string& line) { return line == "close" || line == "disconnect"; });
    }
    return result;
}

}  // namespace vorn::cli::test
