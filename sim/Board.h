// The board's command handling: one two-byte command in, the reply it puts on the wire out.
#pragma once

#include <cstdint>

#include "sim/BoardProtocol.h"
#include "sim/Bus.h"
#include "sim/SimConfig.h"

namespace vorn::sim {

// What the board does with one command once the configured fault is applied.
struct Answer {
    Reply reply;
    bool late = false;  // send the reply only after the configured delay
};

class Board {
  public:
    Board(Bus& bus, const SimConfig& config);

    // Drives the bus for the command and returns what the board sends back.
    Answer Handle(std::uint8_t code, std::uint8_t argument);

  private:
    Reply Execute(std::uint8_t code, std::uint8_t argument);
    bool FaultApplies(std::uint8_t code);

    Bus& m_bus;
    const SimConfig& m_config;
    unsigned m_faultCandidates = 0;  // commands so far that the fault's codes select
};

}  // namespace vorn::sim
