// Which serial devices a machine has, in the order COM1, COM2, ... are given to them, and which
// were left out and why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// Where discovery looks. Tests point all three into a fixture tree.
struct DiscoveryRoots {
    std::filesystem::path classTty = "/sys/class/tty";
    std::filesystem::path devDir = "/dev";
    std::filesystem::path consoles = "/proc/consoles";
};

// The machine's own roots; with $VORN_SYSTEM_ROOT set, the same three paths under that directory
// (sys/class/tty, dev, proc/consoles), so that the programs can be run over a fixture tree.
DiscoveryRoots SystemDiscoveryRoots();

enum class LeftOut : std::uint8_t {
    No,
    Console,      // a kernel console: never opened unless named explicitly
    PhantomUart,  // a ttyS port the kernel registers whether or not a UART is behind it
};

struct SerialDevice {
    std::string name;    // kernel name, "ttyUSB0"
    std::string node;    // device node, "/dev/ttyUSB0"
    std::string byId;    // stable name under /dev/serial/by-id, "" where there is none
    std::string driver;  // "ftdi_sio", "cdc_acm", "serial8250"; "" where sysfs does not say
    LeftOut leftOut = LeftOut::No;
};

// The UART type (TIOCGSERIAL's `type`, 0 for none) of a ttyS device whose sysfs entry does not
// say it; nullopt when it cannot be told (no permission, say), and the device is then kept.
using UartTypeProbe = std::function<std::optional<int>(const std::filesystem::path& node)>;

// Every entry of the tty class with a `device` link (virtual consoles and pseudo-terminals have
// none), in the order COMn numbers them: ttyS*, then ttyUSB*, then ttyACM*, then the rest by
// name; numbers within a family in numeric order. Left-out devices keep their place in the list.
std::vector<SerialDevice> DiscoverSerialDevices(const DiscoveryRoots& roots,
                                                const UartTypeProbe& probe);

// Over SystemDiscoveryRoots(), asking the device itself (TIOCGSERIAL) where sysfs has no type.
std::vector<SerialDevice> DiscoverSerialDevices();

// "kernel console", "no UART behind it"; "" for No.
const char* LeftOutText(LeftOut reason);

// True when the device behind path (symbolic links followed) is listed in the consoles file.
bool IsKernelConsole(const std::filesystem::path& devicePath, const DiscoveryRoots& roots);

}  // namespace vorn
