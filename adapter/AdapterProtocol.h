// The adapter board's wire protocol: two-byte commands, replies whose status is the code + 0x10.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::protocol {

inline constexpr std::uint8_t kCmdStart = 0xA0;
inline constexpr std::uint8_t kCmdWrite = 0xA1;
inline constexpr std::uint8_t kCmdRead = 0xA2;
inline constexpr std::uint8_t kCmdStop = 0xA3;
inline constexpr std::uint8_t kCmdReset = 0xA4;

inline constexpr std::uint8_t kSuccessOffset = 0x10;
// A start the adapter could not make: a device holds the data line low (it was left sending,
// its read neither ended with a NACK nor reset). The bus reset frees it.
inline constexpr std::uint8_t kStatusBusHeld = 0xE0;
inline constexpr std::uint8_t kNoArgument = 0x00;
inline constexpr std::uint8_t kAck = 0x01;   // read flag: acknowledge the byte, the read goes on
inline constexpr std::uint8_t kNack = 0x00;  // read flag: do not acknowledge, the read ends

inline constexpr std::size_t kCommandLength = 2;
inline constexpr std::size_t kStatusReplyLength = 1;
inline constexpr std::size_t kReadReplyLength = 2;  // data byte, then status

constexpr std::uint8_t SuccessCode(std::uint8_t command) {
    return static_cast<std::uint8_t>(command + kSuccessOffset);
}

// The identification text that answers the DTR pulse holds at most this many bytes.
inline constexpr std::size_t kIdentMaxLength = 19;

}  // namespace vorn::protocol
