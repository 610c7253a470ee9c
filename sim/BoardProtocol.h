// The board side of the adapter's wire protocol: command codes, argument values and reply statuses.
#pragma once

// Kept apart from adapter/'s copy on purpose, as are the 10-bit address bytes in sim/Bus.h: the
// board checks the adapter independently, and a wrong value shared by both would pass every test.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn::sim {

inline constexpr std::uint8_t kCmdStart = 0xA0;
inline constexpr std::uint8_t kCmdWrite = 0xA1;
inline constexpr std::uint8_t kCmdRead = 0xA2;
inline constexpr std::uint8_t kCmdStop = 0xA3;
inline constexpr std::uint8_t kCmdReset = 0xA4;

inline constexpr std::uint8_t kReadAck = 0x01;  // read argument: acknowledge, the master wants more

inline constexpr std::uint8_t kSuccessOffset = 0x10;
// A write the addressed device did not acknowledge.
inline constexpr std::uint8_t kStatusNack = 0xE1;
// A start that could not be made: a device holds the data line low (the bus is stuck).
inline constexpr std::uint8_t kStatusBusHeld = 0xE0;
// A command code the board does not know; it still answers, so the program never waits for it.
inline constexpr std::uint8_t kStatusUnknownCommand = 0xEE;

inline constexpr std::size_t kCommandLength = 2;
inline constexpr std::size_t kMaxReplyLength = 2;

// The identification text the board sends when DTR is pulsed; the program reads at most 19 bytes.
inline constexpr char kDefaultIdent[] = "VORN 2-Wire Sim 1.0";
inline constexpr std::size_t kIdentMaxLength = 19;

constexpr std::uint8_t SuccessCode(std::uint8_t command) {
    return static_cast<std::uint8_t>(command + kSuccessOffset);
}

// A reply on the wire: up to two bytes, built without allocation.
struct Reply {
    std::array<std::uint8_t, kMaxReplyLength> bytes{};
    std::size_t size = 0;

    void Push(std::uint8_t byte) { bytes[size++] = byte; }
    friend bool operator==(const Reply&, const Reply&) = default;
};

}  // namespace vorn::sim
