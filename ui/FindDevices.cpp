// The device scan: the adapter probes every even address; the dialog shows what it found.
#include <QLineEdit>

#include "adapter/AddressProbe.h"
#include "ui/HexField.h"
#include "ui/ScanReport.h"
#include "ui/UiTexts.h"
#include "ui/UtilityDlg.h"

namespace vorn::ui {

void CUtilityDlg::OnFindDevices() {
    const HandlerFrame frame(*this);
    // The whole scan runs off the dialog's thread; an end asked for meanwhile stops it at the
    // next address.
    const ScanResult scan =
        Bus([this] { return ScanBus(m_adapter, [this] { return EndRequested(); }); });
    if (scan.cancelled) {
        return;  // the program ends; half a scan is no report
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
