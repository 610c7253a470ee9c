// The bus buttons' handlers: each reads its field, runs its bus operations and reports.
#include <QLineEdit>

#include "adapter/AdapterProtocol.h"
#include "ui/HexField.h"
#include "ui/UiTexts.h"
#include "ui/UtilityDlg.h"

namespace vorn::ui {
namespace {

constexpr std::uint8_t kReadBit = 0x01;
constexpr std::uint8_t kNoReadBit = 0x00;
constexpr int kMinReadCount = 1;
constexpr int kMaxReadCount = 8;

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

void CUtilityDlg::OnStart() {
    const HandlerFrame frame(*this);
    if (Bus([this] { return m_adapter.SendStart(); })) {
        SetStatus(Text(kStatusStart));
    } else {
        SetStatus(Text(kStatusStartFailed));
        MessageBox(Text(kBoxStartFailed), Text(kCaptionError));
    }
}

void CUtilityDlg::OnStop() {
    const HandlerFrame frame(*this);
    if (Bus([this] { return m_adapter.SendStop(); })) {
        SetStatus(Text(kStatusStop));
    } else {
        SetStatus(Text(kStatusStopFailed));
        MessageBox(Text(kBoxStopFailed), Text(kCaptionError));
    }
}

void CUtilityDlg::SendAddress(std::uint8_t readBit, const char* statusDone,
                              const char* statusFailed) {
    const HandlerFrame frame(*this);
    const HexFieldResult address = ParseHexField(m_editAddress->text(), kAddressLimit);
    if (!address.valid) {
        MessageBox(Text(kBoxAddressInvalid));
        return;
    }
    // An empty field parses to no byte: nothing is sent and nothing is said.
    for (int i = 0; i < address.count; ++i) {
        const std::uint8_t a = address.bytes[static_cast<std::size_t>(i)];
        if ((a & kReadBit) != 0) {
            MessageBox(Text(kBoxAddressOdd), Text(kCaptionAddressError));
            continue;
        }
        // a is even, so a + 1 stays within a byte.
        const auto byte = static_cast<std::uint8_t>(a + readBit);
        if (Bus([this, byte] { return m_adapter.WriteByte(byte); })) {
            SetStatus(Text(statusDone));
        } else {
            SetStatus(Text(statusFailed));
            MessageBox(Text(kBoxDataTxFailed), Text(kCaptionError));
        }
    }
}

void CUtilityDlg::OnWriteAddr() {
    SendAddress(kNoReadBit, kStatusWriteAddress, kStatusWriteAddressFailed);
}

void CUtilityDlg::OnReadAddr() {
    SendAddress(kReadBit, kStatusReadAddress, kStatusReadAddressFailed);
}

void CUtilityDlg::WriteBytesFrom(QLineEdit* field) {
    const HandlerFrame frame(*this);
    const HexFieldResult data = ParseHexField(field->text(), kDataLimit);
    if (!data.valid) {
        MessageBox(Text(kBoxWriteDataInvalid));
        return;
    }
    // Every byte goes out whatever became of the ones before it, but once one has failed the
    // status line says so to the end.
    bool anyFailed = false;
    for (int i = 0; i < data.count; ++i) {
        const std::uint8_t byte = data.bytes[static_cast<std::size_t>(i)];
        if (Bus([this, byte] { return m_adapter.WriteByte(byte); })) {
            SetStatus(Text(anyFailed ? kStatusWriteDataFailed : kStatusWriteData));
        } else {
            anyFailed = true;
            SetStatus(Text(kStatusWriteDataFailed));
            MessageBox(Text(kBoxDataTxFailed), Text(kCaptionError));
        }
    }
}

void CUtilityDlg::OnWriteBytes1() {
    WriteBytesFrom(m_editWriteData1);
}

void CUtilityDlg::OnWriteBytes2() {
    WriteBytesFrom(m_editWriteData2);
}

void CUtilityDlg::OnReadNack() {
    const HandlerFrame frame(*this);
    std::uint8_t value = 0;
    if (Bus([this, &value] { return m_adapter.ReadByte(value, protocol::kNack); })) {
        SetWindowText(m_editNackData, FormatHexByte(value) + Text(kHexSuffix));
        SetStatus(Text(kStatusReadNack));
    } else {
        // The field keeps the last byte read; the status line must not go on saying it was read.
        SetStatus(Text(kStatusReadNackFailed));
        MessageBox(Text(kBoxDataRxFailed), Text(kCaptionComError));
    }
}

void CUtilityDlg::OnReadAck() {
    const HandlerFrame frame(*this);
    const HexFieldResult count = ParseHexField(m_editAckCount->text(), kCountLimit);
    if (!count.valid) {
        MessageBox(Text(kBoxCountInvalid));
        return;
    }
    // Position 0 is the count whatever was parsed: an empty field leaves the buffer's 0x47.
    const int n = count.bytes[0];
    QString result;
    bool anyFailed = false;
    if (n < kMinReadCount || n > kMaxReadCount) {
        MessageBox(Text(kBoxCountRange), Text(kCaptionRangeError));
    } else {
        for (int i = 0; i < n; ++i) {
            std::uint8_t value = 0;
            if (Bus([this, &value] { return m_adapter.ReadByte(value, protocol::kAck); })) {
                result += FormatHexByte(value);
            } else {
                anyFailed = true;
                MessageBox(Text(kBoxDataRxFailed), Text(kCaptionComError));
            }
        }
    }
    SetWindowText(m_editAckData, result + Text(kHexSuffix));
    SetStatus(Text(anyFailed ? kStatusReadAckFailed : kStatusReadAck));
}

void CUtilityDlg::OnResetBus() {
    const HandlerFrame frame(*this);
    // The stop goes out whatever the reset returned.
    const bool reset = Bus([this] { return m_adapter.ResetBus(); });
    const bool stopped = Bus([this] { return m_adapter.SendStop(); });
    if (reset && stopped) {
        SetStatus(Text(kStatusBusReset));
    } else {
        SetStatus(Text(kStatusBusResetFailed));
        MessageBox(Text(kBoxResetFailed), Text(kCaptionResetError));
    }
}

}  // namespace vorn::ui
