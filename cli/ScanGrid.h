// The i2cdetect grid of 7-bit addresses, as scan prints it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::cli {

inline constexpr std::size_t kAddressCount7 = 128;  // 7-bit addresses 0x00..0x7f

// Skipped: outside the range scanned, a blank cell as i2cdetect leaves it.
// NotUnderstood: the start or stop around the address byte got a wrong reply.
enum class ProbeResult : std::uint8_t { Absent, Present, NoReply, NotUnderstood, Skipped };

// The i2cdetect grid (byte for byte, trailing blanks included) over 7-bit addresses: "--" absent,
// the address where acknowledged, "XX" where the adapter gave no reply (or was not asked, having
// stopped answering) or a reply not understood, blanks outside the range.
std::string FormatScanGrid(const std::array<ProbeResult, kAddressCount7>& results);

}  // namespace vorn::cli
