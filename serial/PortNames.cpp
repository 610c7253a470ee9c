// COMn names: the device that $VORN_COMn names, or the n-th serial device the machine has.
#include "serial/PortNames.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "serial/CommEnvironment.h"

namespace vorn {
namespace {

// Resolves a port name to a device path: a COMn name goes first to its environment variable, then
// to the list of discovered devices, and any other name passes through as the path itself.
// ComPortNumber separates the two cases, and AssignComPorts hands out the devices to the numbers
// whose variable is empty.
constexpr std::string_view kComPrefix = "COM";

std::string ComVariable(int number) {
    return CommEnvironmentValue("VORN_COM" + std::to_string(number)).value_or("");
}

// Two paths that lead to the same node (a by-id link and the node itself).
bool SameNode(const std::string& a, const std::string& b) {
    std::error_code error;
    // With an error_code a failed look at either path counts as "not the same" instead of
    // throwing.
    return a == b || std::filesystem::equivalent(a, b, error);
}

}  // namespace

int ComPortNumber(std::string_view name) {
    if (!name.starts_with(kComPrefix) || name.size() == kComPrefix.size()) {
        return 0;
    }
    const std::string_view digits = name.substr(kComPrefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // COM3 gives 3; COM0, COM2x and a number too large for int give 0, which DevicePathForPort
    // takes as a device path.
    if (error != std::errc{} || end != digits.data() + digits.size() || number < 1) {
        return 0;
    }
    return number;
}

std::vector<ComAssignment> AssignComPorts(const std::vector<SerialDevice>& devices, int count) {
    std::vector<ComAssignment> ports(static_cast<std::size_t>(std::max(count, 0)));
    for (int n = 1; n <= count; ++n) {
        ComAssignment& port = ports[static_cast<std::size_t>(n - 1)];
        port.number = n;
        port.devicePath = ComVariable(n);
        port.fromEnvironment = !port.devicePath.empty();
    }
    // Needs the variables of all the ports read beforehand: a device that VORN_COM3 names must not
    // go to COM1.
    auto named = [&ports](const SerialDevice& device) {
        return std::any_of(ports.begin(), ports.end(), [&device](const ComAssignment& port) {
            return port.fromEnvironment && SameNode(port.devicePath, device.node);
        });
    };
    auto next = devices.begin();
    for (ComAssignment& port : ports) {
        if (port.fromEnvironment) {
            const auto known =
                std::find_if(devices.begin(), devices.end(), [&port](const SerialDevice& device) {
                    return SameNode(port.devicePath, device.node);
                });
            if (known != devices.end()) {
                port.device = *known;
            }
            continue;
        }
        // The search only moves forward, so no device is handed out twice. With ttyS0 and ttyUSB0
        // present and VORN_COM1 naming ttyUSB0, COM2 gets ttyS0 and COM3 stays empty.
        next = std::find_if(next, devices.end(), [&named](const SerialDevice& device) {
            return device.leftOut == LeftOut::No && !named(device);
        });
        if (next != devices.end()) {
            port.devicePath = next->node;
            port.device = *next;
            ++next;
        }
    }
    return ports;
}

std::string DevicePathForPort(std::string_view portName) {
    const int number = ComPortNumber(portName);
    if (number == 0) {
        return std::string(portName);
    }
    // A variable answers without looking at the machine's devices at all.
    if (std::string path = ComVariable(number); !path.empty()) {
        return path;
    }
    // The number is at least 1 here, so the list has a last entry, and that entry is COMn itself.
    return AssignComPorts(DiscoverSerialDevices(), number).back().devicePath;
}

}  // namespace vorn
