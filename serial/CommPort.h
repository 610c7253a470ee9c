// Opening and closing a port slot with the adapter's fixed line settings.
#pragma once

#include <cstddef>

namespace vorn {

// Report buffers are this long; the longest report, an open failure, then holds names of up to
// kCommMaxPortName characters. Longer names are cut in the reports, never refused.
inline constexpr std::size_t kCommReportSize = 80;
inline constexpr std::size_t kCommMaxPortName = 16;
using CommReport = char[kCommReportSize];

// Opens the named port (COMn or a device path of any length) in the slot for this process alone:
// refused where a live UUCP lock names the device, another process holds it, or it is a
// terminal a session runs on; the device's settings are remembered, the lock file made where
// the lock directory ($VORN_LOCK_DIR, else /var/lock) is writable. Writes "<name> opened\n" or
// the failure report into report; CommLastOpenFailure tells why.
bool CommOpenPort(int slot, const char* name, CommReport& report);

// Writes "Closing port <name>.\n", then drops DTR, empties both directions, restores the settings
// the device had before the open, clears the exclusive flag, closes and removes the lock file.
void CommClosePort(int slot, CommReport& report);

// Opens and configures the device; nonzero when the slot is open. Used by CommOpenPort.
int CommInitPort(int slot, const char* name);

// Drops DTR, purges and gives the device back as it was, whatever state the slot is in. Used by
// CommClosePort.
void CommShutPort(int slot);

// In a child process after fork: lets go of the parent's port without touching the device. Only
// the child's copy of the descriptor is closed; DTR, the settings, the exclusive flag and the lock
// file stay as the parent has them, and the parent keeps the port.
void CommForgetPort(int slot);

}  // namespace vorn
