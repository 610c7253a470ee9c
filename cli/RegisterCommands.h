// get, set and dump: the i2cget, i2cset and i2cdump of the adapter's bus.
#pragma once

#include "cli/CommandContext.h"
#include "cli/RegisterRequests.h"

namespace vorn::cli {

// Prints the value as i2cget does ("0x5a", a word "0x1234"); exit 1 when a step failed.
int RunGet(const CommandContext& context, const GetRequest& request);
// Prints nothing, or with -r the outcome of the read-back; exit 1 on a failure or mismatch.
int RunSet(const CommandContext& context, const SetRequest& request);
// Prints the i2cdump grid; exit 1 when any register failed (XX).
int RunDump(const CommandContext& context, const DumpRequest& request);

}  // namespace vorn::cli
