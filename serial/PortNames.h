// Which device a port name designates: COM1..COM4 through $VORN_COMn or /dev/ttyS0..3, else a path.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

inline constexpr int kFirstComPort = 1;
inline constexpr int kLastComPort = 4;

std::string DevicePathForPort(std::string_view portName);

}  // namespace vorn
