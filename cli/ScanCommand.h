// scan: probes every even 8-bit address, prints the i2cdetect grid or the dialog's status text.
#pragma once

#include "cli/CommandContext.h"

namespace vorn::cli {

// Each probe is SendStart, WriteByte(address), SendStop, whatever the results. Exit 1 when the
// adapter gave no reply to an address byte or a start or stop failed, 0 otherwise.
int RunScan(const CommandContext& context, bool listOnly);

}  // namespace vorn::cli
