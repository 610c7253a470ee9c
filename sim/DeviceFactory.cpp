// Puts the configured devices on a bus.
#include "sim/DeviceFactory.h"

#include <memory>
#include <stdexcept>

#include "sim/Eeprom.h"
#include "sim/RealTimeClock.h"
#include "sim/TemperatureSensor.h"

namespace vorn::sim {

namespace {
std::unique_ptr<Device> MakeDevice(DeviceKind kind, const SimConfig& config, const Clock& clock,
                                   const std::tm& rtcStart) {
    switch (kind) {
        case DeviceKind::Eeprom:
            return std::make_unique<Eeprom>(clock, config.writeCycle);
        case DeviceKind::Rtc:
            return std::make_unique<RealTimeClock>(clock, rtcStart);
        case DeviceKind::Sensor:
            return std::make_unique<TemperatureSensor>(config.temperature);
    }
    throw std::invalid_argument("unknown device kind");
}
}  // namespace

void AttachDevices(Bus& bus, const SimConfig& config, const Clock& clock, const std::tm& rtcStart) {
    for (const DevicePlacement& placement : config.devices) {
        if (!bus.Attach(placement.address, MakeDevice(placement.kind, config, clock, rtcStart))) {
            throw std::invalid_argument("device address is odd or already taken");
        }
    }
    for (const TenBitPlacement& placement : config.tenBitDevices) {
        if (!bus.AttachTenBit(placement.address,
                              MakeDevice(placement.kind, config, clock, rtcStart))) {
            throw std::invalid_argument("10-bit device address is over 0x3ff or already taken");
        }
    }
}

std::tm HostTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

}  // namespace vorn::sim
