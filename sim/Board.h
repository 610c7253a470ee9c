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
    // A stop came while the addressed device was still sending (no NACK ended its read).
    bool stopWhileSending = false;
};

class Board {
  public:
    Board(Bus& bus, const SimConfig& config);

    // Drives the bus for the command and returns what the board sends back.
    Answer Handle(std::uint8_t code, std::uint8_t argument);

  private:
    Reply Execute(std::uint8_t code, std::uint8_t argument, Answer& answer);
    bool FaultApplies(std::uint8_t code);

    Bus& m_bus;
    const SimConfig& m_config;
    unsigned m_faultCandidates = 0;  // commands so far that the fault's codes select
    // With stuckBus: a stop while a device was sending left the data line low until a reset.
    bool m_stuck = false;
};

}  // namespace vorn::sim
