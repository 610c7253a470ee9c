// Which device each of COM1..COM4 is on this machine, and which serial devices the names skip,
// for front ends that show the mapping before the search's outcome.
#pragma once

#include <string>
#include <vector>

namespace vorn {

struct ComPortEntry {
    std::string portName;          // "COM1"
    std::string devicePath;        // "" where neither a variable nor a device gives one
    bool fromEnvironment = false;  // $VORN_COMn named it
    std::string byId;              // the stable /dev/serial/by-id name, "" where none
    std::string driver;            // "ftdi_sio", ...; "" where the system does not say
};

struct SkippedDevice {
    std::string devicePath;  // "/dev/ttyS0"
    std::string driver;
    std::string reason;  // "kernel console", "no UART behind it"
};

struct PortMap {
    std::vector<ComPortEntry> ports;  // COM1..COM4 in order
    std::vector<SkippedDevice> skipped;
};

// Over the machine's devices ($VORN_SYSTEM_ROOT points the discovery at a fixture tree).
PortMap MachinePortMap();

}  // namespace vorn
