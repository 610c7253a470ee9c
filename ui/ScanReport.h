// What a scan tells the operator: the status line, and a box where probes got no reply at all.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::ui {

// The scan probes the 128 even addresses 00 to FE.
inline constexpr int kScanProbes = 128;

struct ScanTally {
    std::vector<std::uint8_t> found;  // addresses whose address byte succeeded, ascending
    int unanswered = 0;               // probes made that got no reply at all
    bool stopped = false;             // the adapter stopped answering: the rest were not made
    int made = kScanProbes;           // probes made
};

struct ScanReport {
    QString status;
    std::optional<QString> box;  // with the caption "Error"
};

// Every probe answered: the list ("No Addresses Found" for none). Otherwise the status and a box
// name how many of the 128 probes went without a reply (those never made count among them), and
// whatever answered is shown as such, not as the bus.
ScanReport ReportOf(const ScanTally& tally);

}  // namespace vorn::ui
