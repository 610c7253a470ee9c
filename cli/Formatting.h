// Text forms of bytes, identification strings, exchange failures and the scan grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "adapter/BusAdapter.h"

namespace vorn::cli {

inline constexpr std::size_t kAddressCount7 = 128;  // 7-bit addresses 0x00..0x7f

std::string HexByte(std::uint8_t byte);   // "a0"
std::string CHexByte(std::uint8_t byte);  // "0xa0"
// value in exactly digits hex digits (the low ones), 0x-prefixed: CHex(0x2a5, 3) is "0x2a5".
std::string CHex(unsigned value, std::size_t digits);
std::string CHexWord(std::uint16_t word);  // "0x1234"

// Printable ASCII as it is, a backslash as "\\", every other byte as "\xNN".
std::string EscapeBytes(std::span<const std::uint8_t> bytes);

// Why an exchange failed: "no reply", "incomplete reply (1 of 2 bytes)", "wrong status 0xe1".
std::string DescribeFailure(const ExchangeRecord& exchange);

enum class ProbeResult : std::uint8_t { Absent, Present, NoReply };

// The i2cdetect grid (byte for byte, trailing blanks included) over 7-bit addresses: "--" absent,
// the address where acknowledged, "XX" where the adapter gave no reply to the address byte.
std::string FormatScanGrid(const std::array<ProbeResult, kAddressCount7>& results);

}  // namespace vorn::cli
