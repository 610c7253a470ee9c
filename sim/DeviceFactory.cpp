// Puts the configured devices on a bus.
#include "sim/DeviceFactory.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "sim/DeviceKinds.h"

namespace vorn::sim {

namespace {
// Builds the configured devices through the kind registry and puts them on the bus. AttachDevices
// bundles configuration, clock and start time into one setting, and MakeDevice passes it to the
// maker registered under the placement's kind word. An unknown kind or a refused address throws
// and ends the set-up there, without detaching the devices placed before it.
std::unique_ptr<Device> MakeDevice(DeviceKind kind, const DeviceSetting& setting) {
    const std::optional<DeviceKindEntry> entry = FindDeviceKind(kind);
    if (!entry) {
        throw std::invalid_argument("unknown device kind " + std::string(kind));
    }
    return entry->make(setting);
}
}  // namespace

void AttachDevices(Bus& bus, const SimConfig& config, const Clock& clock, const std::tm& rtcStart) {
    const DeviceSetting setting{config, clock, rtcStart};
    for (const DevicePlacement& placement : config.devices) {
        if (!bus.Attach(placement.address, MakeDevice(placement.kind, setting))) {
            throw std::invalid_argument("device address is odd or already taken");
        }
    }
    for (const TenBitPlacement& placement : config.tenBitDevices) {
        if (!bus.AttachTenBit(placement.address, MakeDevice(placement.kind, setting))) {
            throw std::invalid_argument("10-bit device address is over 0x3ff or already taken");
        }
    }
}

std::tm HostTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r writes into this function's own tm; plain localtime would return storage shared
    // between calls.
    localtime_r(&now, &tm);
    return tm;
}

}  // namespace vorn::sim
