// The table of port slots: which device each slot holds open, and why its last open failed.
#pragma once

#include <cstddef>

#include "serial/platform/PlatformPort.h"

namespace vorn {

inline constexpr int kCommSlotCount = 1;
inline constexpr std::size_t kCommPortNameSize = 128;

struct CommSlot {
    platform::PortHandle hPort = platform::kNoPort;  // kNoPort while closed
    char szPort[kCommPortNameSize] = {};  // name of the last successful open, kept by close
    platform::OpenFailure lastFailure = platform::OpenFailure::None;  // of the last failed open
    int lastSysError = 0;
};

// The slot's record, read-only. The adapter reads slot 0's handle from it to pulse DTR.
const CommSlot& CommSlotRecord(int slot);

// Write access for the serial layer's own units.
CommSlot& CommSlotForUpdate(int slot);

bool CommIsOpen(int slot);

}  // namespace vorn
