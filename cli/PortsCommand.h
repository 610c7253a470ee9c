// ports: what the search found on each port it tried, and the no-adapter message.
#pragma once

#include <ostream>
#include <string>

#include "adapter/BusAdapter.h"

namespace vorn::cli {

// One line per attempt, "COM1 (/dev/ttyS0): could not open: missing". Exit 0 when the adapter
// was found, 3 when not.
int RunPorts(const CBusAdapter& bus, std::ostream& out, std::ostream& err);

// "no adapter found (tried COM1, COM2, ...); ..." naming the ports the search tried.
std::string NoAdapterMessage(const CBusAdapter& bus);

}  // namespace vorn::cli
