// The kinds of simulated device, each registered in the file that defines its device.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/Clock.h"
#include "sim/Device.h"

namespace vorn::sim {

struct SimConfig;

// What the device is made from: the board's configuration (where the kind finds its own block of
// settings, config.kindSettings), its clock, the clock device's start.
struct DeviceSetting {
    const SimConfig& config;
    const Clock& clock;
    const std::tm& rtcStart;
};

struct DeviceKindEntry {
    std::string_view word;  // of --device word@ADDR and --device-10bit word@ADDR
    std::string_view help;  // its line in --help
    std::unique_ptr<Device> (*make)(const DeviceSetting& setting);
};

// Registers a kind at start-up, from a namespace-scope object beside the device's code:
//   const DeviceKindRegistration kKind{{"stub", "256 registers from 0 and a pointer, ...",
//       [](const DeviceSetting&) -> std::unique_ptr<Device> {
//           return std::make_unique<RegisterStub>();
//       }}};
// vorn_sim is linked whole (sim/CMakeLists.txt), so that no program loses a kind whose file
// nothing else refers to.
class DeviceKindRegistration {
  public:
    explicit DeviceKindRegistration(const DeviceKindEntry& entry);
};

// Every registered kind, ordered by word.
std::vector<DeviceKindEntry> DeviceKinds();
std::optional<DeviceKindEntry> FindDeviceKind(std::string_view word);

}  // namespace vorn::sim
