// What the serial layer tells about a port slot: open or not, its name, why the last open or
// transfer failed.
#pragma once

#include <chrono>

#include "serial/CommOpenFailure.h"

namespace vorn {

inline constexpr int kCommSlotCount = 1;

bool CommIsOpen(int slot);

// The name under which the slot was last opened successfully, whole (any length); kept by close,
// emptied at the start of every open.
const char* CommPortName(int slot);

// Why the slot's last open failed; reason None after a successful open.
const CommOpenError& CommLastOpenFailure(int slot);

// True while the slot holds a kernel console open. Only a port named explicitly (a COMn variable
// or a path) can be one; front ends warn about it.
bool CommIsConsole(int slot);

// The stale lock file the slot's last open found and could not remove; file empty where none.
// The port is then held without a lock of its own, and front ends say so.
const CommStaleLock& CommStaleLockOf(int slot);

// When the device of the slot's last successful open was opened. The board sees DTR from then
// on, so a pause before the pulse counts from here: the open's own checks take nothing from it.
std::chrono::steady_clock::time_point CommOpenedAt(int slot);

// errno of the slot's last transfer when it failed because the device failed or vanished (EIO
// after an unplug, for instance); 0 when it ended normally or by its time-out, so that a gone
// device can be told apart from a silent one. 0 on a closed slot.
int CommLastTransferError(int slot);

}  // namespace vorn
