// COMn names: the device that $VORN_COMn names, or the n-th 16550-style port /dev/ttyS{n-1}.
#include "serial/PortNames.h"

#include <charconv>
#include <cstdlib>

namespace vorn {
namespace {

constexpr std::string_view kComPrefix = "COM";
constexpr std::string_view kEnvironmentPrefix = "VORN_";
constexpr std::string_view kDefaultDevicePrefix = "/dev/ttyS";

// The n of "COMn" (n >= 1, decimal digits only), or 0 for any other name.
int ComPortNumber(std::string_view name) {
    if (!name.starts_with(kComPrefix) || name.size() == kComPrefix.size()) {
        return 0;
    }
    const std::string_view digits = name.substr(kComPrefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size() || number < 1) {
        return 0;
    }
    return number;
}

}  // namespace

std::string DevicePathForPort(std::string_view portName) {
    const int number = ComPortNumber(portName);
    if (number == 0) {
        return std::string(portName);
    }
    const std::string variable = std::string(kEnvironmentPrefix) + std::string(portName);
    if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0') {
        return path;
    }
    return std::string(kDefaultDevicePrefix) + std::to_string(number - 1);
}

}  // namespace vorn
