// The scan's texts: the list in the adapter's one wording, what went wrong in the dialog's.
#include "ui/ScanReport.h"

#include <QStringList>

#include "transaction/ScanText.h"
#include "ui/UiTexts.h"

namespace vorn::ui {

ScanReport ReportOf(const transaction::ScanResult& scan) {
    const std::vector<std::uint8_t> found = scan.Found();
    const QString list = QString::fromStdString(transaction::FoundAddressesText(found));
    if (scan.Complete()) {
        return {list, std::nullopt};
    }
    const int notMade = transaction::kScanProbeCount - static_cast<int>(scan.probes.size());
    const int noReply = scan.unanswered + notMade;
    const QString all = QString::number(transaction::kScanProbeCount);
    const bool stopped = scan.adapterStopped || scan.cancelled;
    QStringList parts;
    QStringList boxLines;
    if (noReply > 0) {
        const QString count = QString::number(noReply);
        parts << QString::fromUtf8(kScanNoReply).arg(count, all);
        boxLines
            << QString::fromUtf8(stopped ? kBoxScanStopped : kBoxScanIncomplete).arg(count, all);
    }
    if (scan.notUnderstood > 0) {
        const QString count = QString::number(scan.notUnderstood);
        parts << QString::fromUtf8(kScanNotUnderstood).arg(count, all);
        boxLines << QString::fromUtf8(kBoxScanNotUnderstood).arg(count, all);
    }
    QString status = QString::fromUtf8(stopped ? kScanStopped : kScanIncomplete) +
                     parts.join(QString::fromUtf8(kScanPartsSeparator));
    if (!found.empty()) {
        // The same entries as the list, without the heading that would present them as the bus.
        status += QString::fromUtf8(kScanAnsweredSoFar) +
                  list.mid(static_cast<qsizetype>(
                      std::string_view(transaction::kFoundAddressesPrefix).size()));
    }
    return {status, boxLines.join(u'\n')};
}

}  // namespace vorn::ui
