// The scan's texts: the list in the adapter's one wording, the unanswered probes in the dialog's.
#include "ui/ScanReport.h"

#include "adapter/ScanText.h"
#include "ui/UiTexts.h"

namespace vorn::ui {

ScanReport ReportOf(const ScanResult& scan) {
    const std::vector<std::uint8_t> found = scan.Found();
    const QString list = QString::fromStdString(FoundAddressesText(found));
    if (scan.Complete()) {
        return {list, std::nullopt};
    }
    const int notMade = kScanProbeCount - static_cast<int>(scan.probes.size());
    const QString count = QString::number(scan.unanswered + notMade);
    const QString all = QString::number(kScanProbeCount);
    const bool stopped = scan.adapterStopped || scan.cancelled;
    QString status = QString::fromUtf8(stopped ? kScanStopped : kScanIncomplete).arg(count, all);
    if (!found.empty()) {
        // The same entries as the list, without the heading that would present them as the bus.
        status += QString::fromUtf8(kScanAnsweredSoFar) +
                  list.mid(static_cast<qsizetype>(std::string_view(kFoundAddressesPrefix).size()));
    }
    return {status,
            QString::fromUtf8(stopped ? kBoxScanStopped : kBoxScanIncomplete).arg(count, all)};
}

}  // namespace vorn::ui
