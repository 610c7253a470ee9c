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

std::string DumpHeader();
// The row of registers rowBase..rowBase+15; cells outside first..last are blank.
std::string DumpRow(const DumpCells& cells, std::size_t rowBase, std::uint8_t first,
                    std::uint8_t last);

}  // namespace vorn::cli
