// What a scan tells the operator: the status line, and a box where probes got no reply.
#pragma once

#include <QString>
#include <optional>

#include "transaction/AddressProbe.h"

namespace vorn::ui {

struct ScanReport {
    QString status;
    std::optional<QString> box;  // with the caption "Error"
};

// Every probe answered and understood: the list ("No Addresses Found" for none). Otherwise the
// status and a box name on how many of the 128 probes there was no reply (those never made count
// among them) and on how many the replies were not understood; whatever answered is shown as
// such, not as the bus.
ScanReport ReportOf(const transaction::ScanResult& scan);

}  // namespace vorn::ui
