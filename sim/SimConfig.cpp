// What a virtual adapter board simulates.
#include "sim/SimConfig.h"

#include <algorithm>

namespace vorn::sim {

namespace {
constexpr std::uint8_t kIdentPadding = '-';
}

std::vector<DevicePlacement> DefaultDevices() {
    return {{DeviceKind::kEeprom, kDefaultEepromAddress},
            {DeviceKind::kRtc, kDefaultRtcAddress},
            {DeviceKind::kSensor, kDefaultSensorAddress}};
}

std::vector<std::uint8_t> IdentBytes(const SimConfig& config) {
    switch (config.identFault) {
        case IdentFault::kSilent:
            return {};
        case IdentFault::kZeroByte:
            return {0x00};
        case IdentFault::kTooLong: {
            std::vector<std::uint8_t> bytes = config.ident;
            bytes.resize(std::max(bytes.size() + 1, kTooLongIdentLength), kIdentPadding);
            return bytes;
        }
        case IdentFault::kNone:
            break;
    }
    return config.ident;
}

}  // namespace vorn::sim
