// A device on the simulated 2-Wire bus, as the bus drives it once its address matched.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::sim {

class Device {
  public:
    virtual ~Device() = default;

    // Its address was sent after a start; false when it does not acknowledge (busy).
    virtual bool Select(bool read) = 0;
    // A byte written to it while selected for writing; false for NACK.
    virtual bool Write(std::uint8_t byte) = 0;
    // The next byte it drives while selected for reading.
    virtual std::uint8_t Read() = 0;
    // The transaction it took part in ended: by stop (true) or by a repeated start (false).
    virtual void End(bool stop) = 0;
    // A bus reset: drop any transaction state.
    virtual void Reset() = 0;
    // What the device did to its contents at the End just made, for the log ("" for nothing):
    // an EEPROM names the page it stored and the page as it now is.
    virtual std::string TakeNote() { return {}; }
};

}  // namespace vorn::sim
