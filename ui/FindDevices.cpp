// The device scan: start, address byte and stop at every even address, then one status line.
#include <QLineEdit>

#include "ui/HexField.h"
#include "ui/UiTexts.h"
#include "ui/UtilityDlg.h"
#include "ui/WaitCursor.h"

namespace vorn::ui {
namespace {

constexpr int kFirstAddress = 0x00;
constexpr int kLastAddress = 0xFE;
constexpr int kAddressStep = 2;  // write addresses only: the read/write bit stays clear

}  // namespace

void CUtilityDlg::OnFindDevices() {
    const CWaitCursor wait;
    const QString heading = QString::fromUtf8(kScanHeading);
    QString found = heading;
    for (int a = kFirstAddress; a <= kLastAddress; a += kAddressStep) {
        const auto address = static_cast<std::uint8_t>(a);
        // Neither the start's nor the stop's result is looked at: only the address byte counts.
        m_adapter.SendStart();
        if (m_adapter.WriteByte(address)) {
            const QString digits = FormatHexByte(address);
            SetWindowText(m_editAddress, digits);
            found += digits + QString::fromUtf8(kScanEntrySuffix);
        }
        m_adapter.SendStop();
    }
    if (found == heading) {
        found = QString::fromUtf8(kScanNoneFound);
    }
    SetStatus(found);
}

}  // namespace vorn::ui
