// The device scan: start, address byte and stop at every even address, then one status line.
#include <QLineEdit>

#include "ui/HexField.h"
#include "ui/ScanReport.h"
#include "ui/UiTexts.h"
#include "ui/UtilityDlg.h"

namespace vorn::ui {
namespace {

constexpr int kFirstAddress = 0x00;
constexpr int kLastAddress = 0xFE;
constexpr int kAddressStep = 2;  // write addresses only: the read/write bit stays clear
// Probes in a row without any reply after which the adapter counts as no longer answering.
constexpr int kSilentProbesToStop = 4;

// One probe: start, address byte, stop. Only the address byte counts as the device's answer;
// a probe in which none of the three got any reply tells that the adapter did not answer.
struct Probe {
    bool answered = false;
    bool anyReply = false;
};

Probe ProbeAddress(CBusAdapter& adapter, std::uint8_t address) {
    Probe probe;
    adapter.SendStart();
    probe.anyReply |= adapter.LastExchange().received > 0;
    probe.answered = adapter.WriteByte(address);
    probe.anyReply |= adapter.LastExchange().received > 0;
    adapter.SendStop();
    probe.anyReply |= adapter.LastExchange().received > 0;
    return probe;
}

}  // namespace

void CUtilityDlg::OnFindDevices() {
    const HandlerFrame frame(*this);
    // The whole scan runs off the dialog's thread; an end asked for meanwhile stops it at the
    // next address.
    const ScanTally tally = Bus([this] {
        ScanTally scan;
        scan.made = 0;
        int silentInARow = 0;
        for (int a = kFirstAddress; a <= kLastAddress && !EndRequested(); a += kAddressStep) {
            const auto address = static_cast<std::uint8_t>(a);
            const Probe probe = ProbeAddress(m_adapter, address);
            ++scan.made;
            if (probe.answered) {
                scan.found.push_back(address);
            }
            silentInARow = probe.anyReply ? 0 : silentInARow + 1;
            scan.unanswered += probe.anyReply ? 0 : 1;
            if (silentInARow == kSilentProbesToStop && a != kLastAddress) {
                scan.stopped = true;
                break;
            }
        }
        return scan;
    });
    if (EndRequested()) {
        return;  // the program ends; a half scan is no report
    }
    for (const std::uint8_t address : tally.found) {
        SetWindowText(m_editAddress, FormatHexByte(address));
    }
    const ScanReport report = ReportOf(tally);
    SetStatus(report.status);
    if (report.box) {
        MessageBox(*report.box, QString::fromUtf8(kCaptionError));
    }
}

}  // namespace vorn::ui
