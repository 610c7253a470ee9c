// The table of port slots, for the serial layer's own units: the device each slot holds and what
// the layer remembers about it. Everything above reads it through serial/CommSlots.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "serial/CommOpenFailure.h"
#include "serial/platform/PlatformPort.h"

namespace vorn {

inline constexpr std::size_t kCommPortNameSize = 128;

struct CommSlot {
    platform::PortHandle hPort = platform::kNoPort;  // kNoPort while closed
    char szPort[kCommPortNameSize] = {};             // name of the last successful open, cut to fit
    std::string portName;                            // the same name whole
    CommOpenError lastOpen;                          // why the last open failed
    int lastTransferError = 0;       // errno of the last transfer that failed on the device
    bool console = false;            // the open device is a kernel console
    std::filesystem::path lockFile;  // the UUCP lock held while open, empty where none
    CommStaleLock staleLock;         // a stale lock the open could not remove
    std::chrono::steady_clock::time_point openedAt;  // when the device of the last open opened
};

CommSlot& CommSlotForUpdate(int slot);

}  // namespace vorn
