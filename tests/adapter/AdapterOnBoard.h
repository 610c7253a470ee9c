// A simulated board on COM1 and the adapter that found it, with the commands the board logged.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "sim/SimConfig.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::test {

class AdapterOnBoard : public testing::Test {
  protected:
    void Start(sim::SimConfig config = {}) {
        m_board = std::make_unique<RunningSim>(std::move(config));
        m_ports.Set(1, m_board->SlavePath());
        m_adapter = std::make_unique<CBusAdapter>();
        ASSERT_TRUE(m_adapter->IsFound());
        m_board->ClearLog();
    }

    // The command lines the board logged, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const std::string& line : m_board->LogLines()) {
            if (line.starts_with("cmd ")) {
                commands.push_back(line);
            }
        }
        return commands;
    }

    // The command lines once there are at least count of them (or the log's wait is over).
    std::vector<std::string> CommandsOnceThereAre(std::size_t count) const {
        m_board->WaitForLog(
            [this, count](const std::string&) { return Commands().size() >= count; });
        return Commands();
    }

    PortEnvironment m_ports;
    std::unique_ptr<RunningSim> m_board;
    std::unique_ptr<CBusAdapter> m_adapter;
};

}  // namespace vorn::test
