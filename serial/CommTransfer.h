// Timed transfers and purge on an open port slot.
#pragma once

#include <cstdint>

namespace vorn {

// 1 when all n bytes were written within the slot's write time-out, else 0.
int CommWrite(int slot, std::int32_t n, const std::uint8_t* buffer);

// Number of bytes received (0 to n), placed from the start of buffer; 0 also on every failure.
// Returns when n bytes are in or the port's time-out has passed; bytes behind those received keep
// their earlier values.
int CommRead(int slot, std::int32_t n, std::uint8_t* buffer);

// Drops everything pending in both directions; nonzero on success, 0 on a closed slot.
int CommPurge(int slot);

}  // namespace vorn
