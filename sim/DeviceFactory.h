// Puts the configured devices on a bus.
#pragma once

#include <ctime>

#include "sim/Bus.h"
#include "sim/Clock.h"
#include "sim/SimConfig.h"

namespace vorn::sim {

// The clock device starts at rtcStart; the devices keep a reference to clock.
void AttachDevices(Bus& bus, const SimConfig& config, const Clock& clock, const std::tm& rtcStart);

// The host's local time now, as the clock device is set at power-up.
std::tm HostTime();

}  // namespace vorn::sim
