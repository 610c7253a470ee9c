// scan: i2cdetect's probe of every address in a range, or the dialog's full scan (--list).
#pragma once

#include "cli/CommandContext.h"
#include "cli/commands/Commands.h"

namespace vorn::cli {

// Probes the range in ascending order; a start or stop that fails does not stop it, but an
// adapter that stopped answering altogether does. Exit 1 when any probe went unanswered, a
// start or stop failed, or the scan ended early; 0 otherwise.
int RunScan(const CommandContext& context, const ScanRequest& request);

}  // namespace vorn::cli
