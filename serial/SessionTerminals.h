// The terminals other sessions run on, as the serial layer's opens see them.
#pragma once

#include "serial/platform/PlatformPort.h"

namespace vorn {

// The list a search scope took at its first open, or a fresh one outside a search.
const platform::ControllingTerminals& SessionTerminalsForOpen();

}  // namespace vorn
