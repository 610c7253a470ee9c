// What a virtual adapter board simulates.
#include "sim/SimConfig.h"

#include <algorithm>

namespace vorn::sim {

namespace {
// Supplies the default device placements and turns the configured identification and its fault
// into the bytes to send.
constexpr std::uint8_t kIdentPadding = '-';
}

std::vector<DevicePlacement> DefaultDevices() {
    return {{"eeprom", kDefaultEepromAddress},
            {"rtc", kDefaultRtcAddress},
            {"sensor", kDefaultSensorAddress}};
}

std::vector<std::uint8_t> IdentBytes(const SimConfig& config) {
    switch (config.identFault) {
        case IdentFault::Silent:
            return {};
        case IdentFault::ZeroByte:
            return {0x00};
        case IdentFault::TooLong: {
            std::vector<std::uint8_t> bytes = config.ident;
            // Outgrows the configured bytes by at least one whatever their length: 10 bytes are
            // padded to 25, 30 bytes to 31.
            bytes.resize(std::max(bytes.size() + 1, kTooLongIdentLength), kIdentPadding);
            return bytes;
        }
        case IdentFault::None:
            break;
    }
    return config.ident;
}

}  // namespace vorn::sim
