// Serial devices from the tty class in sysfs: which are real, which are consoles, their stable
// names and drivers.
#include "serial/SerialDiscovery.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>

#include "serial/CommEnvironment.h"
#include "serial/platform/PlatformPort.h"
#include "serial/platform/SmallFile.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Onboard UARTs first, as Windows numbers them, then USB converters, then everything else.
constexpr std::string_view kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};
constexpr int kUnknownUartType = 0;  // PORT_UNKNOWN

// Sort key: family rank, then the name without its number, then the number.
std::tuple<std::size_t, std::string_view, long> OrderKey(std::string_view name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
        --digits;
    }
    const std::string_view stem = name.substr(0, digits);
    long number = -1;
    std::from_chars(name.data() + digits, name.data() + name.size(), number);
    const auto family = std::find(std::begin(kFamilies), std::end(kFamilies), stem);
    return {static_cast<std::size_t>(family - std::begin(kFamilies)), stem, number};
}

// Read as planted files may be: a FIFO or a link in a fixture tree, or a huge file, must not hang
// or swamp the search. The consoles file has a short line per console, the type one number.
constexpr std::size_t kConsolesLimit = 64 * 1024;
constexpr std::size_t kAttributeLimit = 64;

std::set<std::string> ConsoleNames(const fs::path& consolesFile) {
    std::set<std::string> names;
    const std::string text = platform::ReadSmallFile(consolesFile, kConsolesLimit).value_or("");
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
        if (end != 0) {
            names.emplace(line.substr(0, end));
        }
    }
    return names;
}

std::optional<int> SysfsUartType(const fs::path& entry) {
    const std::optional<std::string> text =
        platform::ReadSmallFile(entry / "type", kAttributeLimit);
    if (!text) {
        return std::nullopt;
    }
    const std::string_view digits = std::string_view(*text).substr(0, text->find('\n'));
    int type = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), type);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return type;
}

std::string DriverOf(const fs::path& entry) {
    std::error_code error;
    const fs::path driver = fs::read_symlink(entry / "device" / "driver", error);
    return error ? std::string() : driver.filename().string();
}

// The kernel name of the node a path leads to, following symbolic links.
std::string KernelName(const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    return (error ? path : real).filename().string();
}

// /dev/serial/by-id/NAME -> ../../ttyUSB0, by the kernel name they lead to.
std::vector<std::pair<std::string, fs::path>> StableNames(const fs::path& devDir) {
    std::vector<std::pair<std::string, fs::path>> names;
    std::error_code error;
    for (const fs::directory_entry& link :
         fs::directory_iterator(devDir / "serial" / "by-id", error)) {
        names.emplace_back(KernelName(link.path()), link.path());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

DiscoveryRoots SystemDiscoveryRoots() {
    DiscoveryRoots roots;
    const std::string root = CommEnvironmentValue("VORN_SYSTEM_ROOT").value_or("");
    if (root.empty()) {
        return roots;
    }
    roots.classTty = fs::path(root) / "sys/class/tty";
    roots.devDir = fs::path(root) / "dev";
    roots.consoles = fs::path(root) / "proc/consoles";
    return roots;
}

std::vector<SerialDevice> DiscoverSerialDevices(const DiscoveryRoots& roots,
                                                const UartTypeProbe& probe) {
    const std::set<std::string> consoles = ConsoleNames(roots.consoles);
    const auto stableNames = StableNames(roots.devDir);
    std::vector<SerialDevice> devices;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(roots.classTty, error)) {
        if (!fs::exists(entry.path() / "device", error)) {
            continue;  // virtual consoles, pseudo-terminals: no hardware behind them
        }
        SerialDevice device;
        device.name = entry.path().filename().string();
        device.node = (roots.devDir / device.name).string();
        device.driver = DriverOf(entry.path());
        for (const auto& [name, link] : stableNames) {
            if (name == device.name) {
                device.byId = link.string();
                break;
            }
        }
        if (consoles.contains(device.name)) {
            device.leftOut = LeftOut::Console;
        } else if (std::get<0>(OrderKey(device.name)) == 0) {
            std::optional<int> type = SysfsUartType(entry.path());
            if (!type && probe) {
                type = probe(device.node);
            }
            if (type == kUnknownUartType) {
                device.leftOut = LeftOut::PhantomUart;
            }
        }
        devices.push_back(std::move(device));
    }
    std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
        return OrderKey(a.name) < OrderKey(b.name);
    });
    return devices;
}

std::vector<SerialDevice> DiscoverSerialDevices() {
    return DiscoverSerialDevices(SystemDiscoveryRoots(), platform::QueryUartType);
}

const char* LeftOutText(LeftOut reason) {
    switch (reason) {
        case LeftOut::Console:
            return "kernel console";
        case LeftOut::PhantomUart:
            return "no UART behind it";
        case LeftOut::No:
            break;
    }
    return "";
}

bool IsKernelConsole(const fs::path& devicePath, const DiscoveryRoots& roots) {
    return ConsoleNames(roots.consoles).contains(KernelName(devicePath));
}

}  // namespace vorn
