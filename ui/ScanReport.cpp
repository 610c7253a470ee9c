// The scan's texts.
#include "ui/ScanReport.h"

#include "ui/HexField.h"
#include "ui/UiTexts.h"

namespace vorn::ui {

ScanReport ReportOf(const ScanTally& tally) {
    QString entries;
    for (const std::uint8_t address : tally.found) {
        entries += FormatHexByte(address) + QString::fromUtf8(kScanEntrySuffix);
    }
    const int unanswered = tally.unanswered + (kScanProbes - tally.made);
    if (unanswered == 0) {
        return {entries.isEmpty() ? QString::fromUtf8(kScanNoneFound)
                                  : QString::fromUtf8(kScanHeading) + entries,
                std::nullopt};
    }
    const QString count = QString::number(unanswered);
    const QString all = QString::number(kScanProbes);
    QString status = QString::fromUtf8(tally.stopped ? kScanStopped : kScanIncomplete).arg(count, all);
    if (!entries.isEmpty()) {
        status += QString::fromUtf8(kScanAnsweredSoFar) + entries;
    }
    return {status,
            QString::fromUtf8(tally.stopped ? kBoxScanStopped : kBoxScanIncomplete).arg(count, all)};
}

}  // namespace vorn::ui
