// transfer: carries out i2ctransfer-style messages as one transfer, start to stop.
#pragma once

#include <span>
#include <string>

#include "cli/CommandContext.h"
#include "cli/TransferMessages.h"

namespace vorn::cli {

// Prints one line per read message. Stops at the first failure, sends a stop to release the
// bus and names the message and byte on err (exit 1).
int RunTransfer(const CommandContext& context, std::span<const TransferMessage> messages,
                bool verbose = false);

// "msg 0: addr 0x50, write, len 2, buf 0x00 0x10", as the question and -v show a message.
std::string DescribeMessage(std::size_t index, const TransferMessage& message);

}  // namespace vorn::cli
