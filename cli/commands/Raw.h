// raw: the adapter's bus operations one by one, as they go on the wire.
#pragma once

#include <vector>

#include "cli/RawOps.h"

namespace vorn::cli {

struct RawRequest {
    std::vector<RawOp> ops;
    bool operator==(const RawRequest&) const = default;
};

}  // namespace vorn::cli
