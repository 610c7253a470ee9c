// A virtual adapter served on a thread of the benchmark process, with COM1..COM4 pointed at it.
#pragma once

#include <cstdlib>
#include <string>
#include <thread>

#include "sim/VirtualAdapter.h"

namespace vorn::bench {

class SimOnThread {
  public:
    explicit SimOnThread(sim::SimConfig config)
        : m_sim(Quiet(std::move(config))),
          m_thread([this](std::stop_token stop) { m_sim.Run(stop); }) {
        // The adapter sits on COM1; the other names lead nowhere, so no real port is touched.
        ::setenv("VORN_COM1", m_sim.SlavePath().c_str(), 1);
        for (const char* name : {"VORN_COM2", "VORN_COM3", "VORN_COM4"}) {
            ::setenv(name, "/nonexistent/vorn-bench", 1);
        }
    }

    const std::string& SlavePath() const { return m_sim.SlavePath(); }

  private:
    static sim::SimConfig Quiet(sim::SimConfig config) {
        config.keepLog = false;  // a long run would otherwise grow the log without end
        return config;
    }

    sim::VirtualAdapter m_sim;
    std::jthread m_thread;
};

}  // namespace vorn::bench
