// transfer: carries out i2ctransfer-style messages as one transfer, start to stop.
#pragma once

#include <span>

#include "cli/CommandContext.h"
#include "cli/TransferMessages.h"

namespace vorn::cli {

// Prints one line per read message. Stops at the first failure, sends a stop to release the
// bus and names the message and byte on err (exit 1).
int RunTransfer(const CommandContext& context, std::span<const TransferMessage> messages);

}  // namespace vorn::cli
