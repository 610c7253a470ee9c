/*
 * Starts the board first, since its terminal path must exist before a COM number can point there.
 */
#include "tests/support/BoardOnPort.h"

#include <utility>

namespace vorn::test {

BoardOnPort::BoardOnPort(sim::SimConfig config, int comNumber) : m_sim(std::move(config)) {
    m_ports.Set(comNumber, m_sim.SlavePath());
}

sim::SimConfig WithoutLog(sim::SimConfig config) {
    config.keepLog = false;
    return config;
}

}  // namespace vorn::test
