// The simulator on COM1 (every other COMn missing) and vorn-cli run in-process against it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/SimConfig.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::cli::test {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the whole program in-process, as main() would with these words after its name; standard
// input is not a terminal and empty unless given.
CliResult RunCliWith(const std::vector<std::string>& args, const std::string& input = {},
                     bool interactive = false);

// "cmd a1 a0 -> b1" becomes "a1 a0": the command as sent, without the reply.
std::vector<std::string> CommandsSent(const std::vector<std::string>& log);

// A sim config with a command fault applied to some codes (all when codes is empty).
vorn::sim::SimConfig WithFault(vorn::sim::CommandFault fault, std::set<std::uint8_t> codes = {});

class SimBench {
  public:
    explicit SimBench(vorn::sim::SimConfig config = {}, int comNumber = 1);

    // Runs vorn-cli and waits until the simulator has seen the port close again.
    CliResult Run(const std::vector<std::string>& args, const std::string& input = {},
                  bool interactive = false);
    // Points another COMn at some other device for this bench's lifetime.
    void PointPort(int comNumber, const std::string& devicePath) {
        m_ports.Set(comNumber, devicePath);
    }
    std::vector<std::string> Log() const { return m_sim.LogLines(); }
    std::vector<std::string> Commands() const { return CommandsSent(Log()); }
    vorn::test::RunningSim& Sim() { return m_sim; }
    const std::string& Path() const { return m_sim.SlavePath(); }

  private:
    vorn::test::PortEnvironment m_ports;
    vorn::test::RunningSim m_sim;
};

}  // namespace vorn::cli::test
