// The device scan: the adapter probes every even address; the dialog shows how far it is and
// what it found.
#include <QLineEdit>

#include "transaction/AddressProbe.h"
#include "ui/HexField.h"
#include "ui/ScanReport.h"
#include "ui/UiTexts.h"
#include "ui/UtilityDlg.h"

namespace vorn::ui {

void CUtilityDlg::OnFindDevices() {
    const HandlerFrame frame(*this);
    // The whole scan runs off the dialog's thread; an end asked for meanwhile stops it at the
    // next address. The address reached goes to the status line through the dialog's events,
    // which are all handled before the scan's end is.
    const transaction::ScanHooks hooks{
        .stopRequested = [this] { return EndRequested(); },
        .reached =
            [this](std::uint8_t address) {
                QMetaObject::invokeMethod(
                    this,
                    [this, address] {
                        SetStatus(QString::fromUtf8(kScanReached).arg(FormatHexByte(address)));
                    },
                    Qt::QueuedConnection);
            },
    };
    const transaction::ScanResult scan =
        Bus([this, &hooks] { return transaction::ScanBus(m_adapter, hooks); });
    if (scan.cancelled || scan.deviceGone) {
        return;  // the program ends, or the board is gone (said already): half a scan is no report
    }
    for (const std::uint8_t address : scan.Found()) {
        SetWindowText(m_editAddress, FormatHexByte(address));
    }
    const ScanReport report = ReportOf(scan);
    SetStatus(report.status);
    if (report.box) {
        MessageBox(*report.box, QString::fromUtf8(kCaptionError));
    }
}

}  // namespace vorn::ui
