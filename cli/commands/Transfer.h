// transfer: i2ctransfer's messages, each after a (repeated) start, one stop at the end.
#pragma once

#include <vector>

#include "cli/TransferMessages.h"

namespace vorn::cli {

struct TransferRequest {
    std::vector<TransferMessage> messages;
    bool verbose = false;  // -v: every message carried out, after the transfer
    // Equal in what goes on the wire; the messages' text as typed is left out.
    bool operator==(const TransferRequest& other) const;
};

}  // namespace vorn::cli
