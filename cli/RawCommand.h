// raw: the adapter's own operations in the order given, one line of outcome each.
#pragma once

#include <span>

#include "cli/CommandContext.h"
#include "cli/RawOps.h"

namespace vorn::cli {

// Carries out every operation whatever became of the ones before, like the dialog's buttons.
// Exit 1 when any failed.
int RunRaw(const CommandContext& context, std::span<const RawOp> ops);

}  // namespace vorn::cli
