// What the scan tests share: a scan's size on the wire, the operator's address, boards of devices.
#pragma once

#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

#include "sim/SimConfig.h"

namespace vorn::ui::test {

inline constexpr std::size_t kProbes = 128;
inline constexpr std::size_t kCommandsPerProbe = 3;
// In the address field before a scan; a scan that finds nothing leaves it.
inline const QString kOperatorAddress = QStringLiteral("A2");

inline sim::SimConfig Devices(std::vector<sim::DevicePlacement> devices) {
    sim::SimConfig config;
    config.devices = std::move(devices);
    return config;
}

}  // namespace vorn::ui::test
