// A virtual board on a thread with one COMn pointed at it and every other COMn at nothing, for
// the length of a test or a benchmark.
#pragma once

#include <string>

#include "sim/SimConfig.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::test {

class BoardOnPort {
  public:
    explicit BoardOnPort(sim::SimConfig config = {}, int comNumber = 1);

    const std::string& SlavePath() const { return m_sim.SlavePath(); }
    RunningSim& Sim() { return m_sim; }

  private:
    PortEnvironment m_ports;  // declared first: restored only after the board has gone
    RunningSim m_sim;
};

// The configuration without the event log, which a long run would grow without end.
sim::SimConfig WithoutLog(sim::SimConfig config = {});

}  // namespace vorn::test
