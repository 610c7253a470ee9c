// ports: which device each COMn is, and what the search found.
#pragma once

namespace vorn::cli {

struct PortsRequest {
    bool operator==(const PortsRequest&) const = default;
};

}  // namespace vorn::cli
