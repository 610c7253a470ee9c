// Opening and closing a port slot with the adapter's fixed line settings.
#pragma once

#include <cstddef>

namespace vorn {

// Report buffers are this long; the longest report, an open failure, then holds names of up to
// kCommMaxPortName characters.
inline constexpr std::size_t kCommReportSize = 80;
inline constexpr std::size_t kCommMaxPortName = 16;
using CommReport = char[kCommReportSize];

// Opens the named port (COMn or a device path) in the slot. Writes "<name> opened\n" or the failure
// report into report. Names longer than kCommMaxPortName fail without touching any device.
bool CommOpenPort(int slot, const char* name, CommReport& report);

// Writes "Closing port <name>.\n", then drops DTR, empties both directions and closes the slot.
void CommClosePort(int slot, CommReport& report);

// Opens and configures the device; nonzero when the slot is open. Used by CommOpenPort.
int CommInitPort(int slot, const char* name);

// Drops DTR, purges and closes, whatever state the slot is in. Used by CommClosePort.
void CommShutPort(int slot);

}  // namespace vorn
