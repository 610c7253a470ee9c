// Which device a port name designates: COMn through $VORN_COMn or the n-th serial device present,
// any other name taken as a device path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/SerialDiscovery.h"

namespace vorn {

inline constexpr int kFirstComPort = 1;
inline constexpr int kLastComPort = 4;

// The n of "COMn" (decimal, n >= 1), or 0 for any other name.
int ComPortNumber(std::string_view name);

struct ComAssignment {
    int number = 0;                      // n of COMn
    std::string devicePath;              // "" when neither a variable nor a device gives one
    bool fromEnvironment = false;        // $VORN_COMn named it
    std::optional<SerialDevice> device;  // what discovery knows of that device
};

// COM1 .. COMcount: $VORN_COMn where set and not empty, else the next device of `devices` that
// is not left out and no variable names already.
std::vector<ComAssignment> AssignComPorts(const std::vector<SerialDevice>& devices,
                                          int count = kLastComPort);

// The device path for a port name: for COMn as AssignComPorts gives it over the machine's
// devices ("" when there is no n-th device), any other name unchanged.
std::string DevicePathForPort(std::string_view portName);

}  // namespace vorn
