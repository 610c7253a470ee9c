// What every bus command works with: the adapter, the two output streams, the interrupt flag.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "adapter/BusAdapter.h"

namespace vorn::cli {

inline constexpr std::string_view kErrorPrefix = "vorn-cli: ";

struct CommandContext {
    CBusAdapter& bus;
    std::ostream& out;
    std::ostream& err;
    // The signal that asks the command to stop, 0 while none; looked at between bus operations.
    std::function<int()> pendingSignal = [] { return 0; };
};

// Starts a line on err with the program's prefix.
inline std::ostream& ErrorLine(const CommandContext& context) {
    return context.err << kErrorPrefix;
}

}  // namespace vorn::cli
