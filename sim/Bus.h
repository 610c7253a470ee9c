// The simulated 2-Wire bus: start, address, write, read and stop, routed to the devices on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Device.h"

namespace vorn::sim {

inline constexpr std::uint8_t kReadBit = 0x01;
inline constexpr std::uint8_t kAddressMask = 0xFE;
// What the master samples when no device drives the data line: it is pulled up.
inline constexpr std::uint8_t kReleasedBus = 0xFF;

// A 10-bit address goes out as 11110xx0 (xx = its bits 9..8), then its low byte; a read after a
// repeated start sends 11110xx1 alone.
inline constexpr std::uint8_t kTenBitPrefix = 0xF0;
inline constexpr std::uint8_t kTenBitPrefixMask = 0xF8;
inline constexpr unsigned kTenBitHighShift = 8;
inline constexpr std::uint16_t kMaxTenBitAddress = 0x3FF;

// The first address byte that a 10-bit address begins with (write direction).
constexpr std::uint8_t TenBitFirstByte(std::uint16_t address) {
    return static_cast<std::uint8_t>(kTenBitPrefix | (address >> kTenBitHighShift) << 1);
}

class Bus {
  public:
    // Attaches a device at an 8-bit write address; false when the address is odd or taken
    // (also by a 10-bit device whose first address byte it is).
    bool Attach(std::uint8_t address, std::unique_ptr<Device> device);
    // Attaches a device at a 10-bit address 0x000..0x3ff; false when out of range or taken.
    bool AttachTenBit(std::uint16_t address, std::unique_ptr<Device> device);

    // A start condition; while a transaction is active it is a repeated start.
    void Start();
    // Writes one byte; true when a device acknowledged it.
    bool Write(std::uint8_t byte);
    // Reads one byte; ack=false tells the device it was the last one.
    std::uint8_t Read(bool ack);
    // False when the addressed device was still sending (its read address or its last byte
    // acknowledged): on a real bus it drives the data line and may hold it low, so that the
    // stop does not happen. The simulated bus stops all the same.
    bool Stop();
    void Reset();
    // The addressed device is sending: its read address or its last byte read acknowledged.
    bool Sending() const;
    // The notes of the devices' ends since the last call, each "a0: <note>" (the device's
    // 8-bit write address, or its 10-bit address in three digits).
    std::vector<std::string> TakeNotes();

  private:
    enum class Phase { Idle, Address, TenBitLow, Writing, Reading, Unaddressed };

    void EndTransaction(bool stop);
    std::string NameOf(const Device* device) const;
    bool SelectSevenBit(std::uint8_t byte);
    bool SelectTenBitFirst(std::uint8_t byte);
    bool SelectTenBitLow(std::uint8_t low);
    bool HasTenBitDevices(std::uint8_t firstByte) const;

    std::map<std::uint8_t, std::unique_ptr<Device>> m_devices;
    std::map<std::uint16_t, std::unique_ptr<Device>> m_tenBitDevices;
    Phase m_phase = Phase::Idle;
    Device* m_selected = nullptr;
    std::uint8_t m_tenBitFirst = 0;  // the 11110xx0 byte whose low byte is awaited
    // The 10-bit device addressed last by its full address since the stop: only it answers a
    // repeated start with 11110xx1.
    std::optional<std::uint16_t> m_lastTenBit;
    std::vector<std::string> m_notes;
};

}  // namespace vorn::sim
