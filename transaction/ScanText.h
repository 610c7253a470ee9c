// The scan's result as the dialog's status line words it, for every front end that shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vorn::transaction {

inline constexpr char kFoundAddressesPrefix[] = "The Following Addresses Were Found: ";
inline constexpr char kNoAddressesFound[] = "No Addresses Found";

// "The Following Addresses Were Found: a0h d0h " (each address two lowercase digits, "h" and a
// blank), or "No Addresses Found" when the list is empty.
std::string FoundAddressesText(std::span<const std::uint8_t> found);

}  // namespace vorn::transaction
