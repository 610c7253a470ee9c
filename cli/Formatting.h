// Text forms of bytes and identification strings; exchange failures in the shared words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "adapter/BusAdapter.h"
#include "base/HexText.h"
#include "transaction/StepWords.h"

namespace vorn::cli {

std::string HexByte(std::uint8_t byte);   // "a0"
std::string HexLiteralByte(std::uint8_t byte);   // "0xa0"
using base::HexLiteral;                          // HexLiteral(0x2a5, 3) is "0x2a5"
std::string HexLiteralWord(std::uint16_t word);  // "0x1234"
// As few digits as the value needs: "0x5", "0x2a5".
std::string HexLiteralNumber(unsigned value);

// noun for a count of n: "1 data byte", "2 data bytes".
std::string Counted(std::size_t n, std::string_view noun);

// Printable ASCII as it is, a backslash as "\\", every other byte as "\xNN".
std::string EscapeBytes(std::span<const std::uint8_t> bytes);

// Why an exchange failed, in the words every front end uses.
using transaction::DescribeFailure;

}  // namespace vorn::cli
