// The simulated 2-Wire bus: start, address, write, read and stop, routed to the devices on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "sim/Device.h"

namespace vorn::sim {

inline constexpr std::uint8_t kReadBit = 0x01;
inline constexpr std::uint8_t kAddressMask = 0xFE;
// What the master samples when no device drives the data line: it is pulled up.
inline constexpr std::uint8_t kReleasedBus = 0xFF;

class Bus {
  public:
    // Attaches a device at an 8-bit write address; false when the address is odd or taken.
    bool Attach(std::uint8_t address, std::unique_ptr<Device> device);

    // A start condition; while a transaction is active it is a repeated start.
    void Start();
    // Writes one byte; true when a device acknowledged it.
    bool Write(std::uint8_t byte);
    // Reads one byte; ack=false tells the device it was the last one.
    std::uint8_t Read(bool ack);
    void Stop();
    void Reset();

  private:
    enum class Phase { kIdle, kAddress, kWriting, kReading, kUnaddressed };

    void EndTransaction(bool stop);

    std::map<std::uint8_t, std::unique_ptr<Device>> devices_;
    Phase phase_ = Phase::kIdle;
    Device* selected_ = nullptr;
};

}  // namespace vorn::sim
