// The modem-control lines of an open slot.
#pragma once

namespace vorn {

// Raises or drops DTR; true on success, false on a closed slot or a refused change. A device
// without modem lines (a pseudo-terminal) gets the hang-up instead: output speed 0 drops DTR,
// the adapter's speed raises it.
bool CommSetDtr(int slot, bool on);

}  // namespace vorn
