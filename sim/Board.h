// The board's command handling: one two-byte command in, the reply it puts on the wire out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    // What the devices did to their contents (Bus::TakeNotes), for the log.
    std::vector<std::string> notes;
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
    // A device left sending holds the data line low: a start made while it sends (after a
    // stop, or as a repeated start) cannot happen, until a bus reset clocks it free.
    bool m_held = false;
};

}  // namespace vorn::sim
