// The i2cdump grid in byte mode: 16 registers a row, their bytes, then the same as text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vorn::cli {

inline constexpr std::size_t kRegisterCount = 256;
inline constexpr std::size_t kDumpColumns = 16;

// The byte read from each register; nullopt where the read failed (shown as XX).
using DumpCells = std::array<std::optional<std::uint8_t>, kRegisterCount>;

inline constexpr std::size_t kDumpWordColumns = 8;

// The word read at each register (low byte first); nullopt where the read failed.
using DumpWords = std::array<std::optional<std::uint16_t>, kRegisterCount>;

std::string DumpHeader();
// i2cdump's word grid: "     0,8  1,9 ...", rows of eight words "%04x ", XXXX where failed.
std::string DumpWordHeader();
std::string DumpWordRow(const DumpWords& words, std::size_t rowBase, std::uint8_t first,
                        std::uint8_t last);
// The row of registers rowBase..rowBase+15; cells outside first..last are blank.
std::string DumpRow(const DumpCells& cells, std::size_t rowBase, std::uint8_t first,
                    std::uint8_t last);

}  // namespace vorn::cli
