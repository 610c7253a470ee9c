// The bus log's words: the exchange's bytes as the board saw them and its verdict.
#include "ui/BusLog.h"

#include <algorithm>

#include "adapter/SearchReport.h"
#include "base/HexText.h"

namespace vorn::ui {
namespace {

// "a2 01 -> 5a b2" is the widest exchange and "write a0" the widest operation: the columns after
// them stay in line (in a fixed-width font; in the dialog's they stay close).
constexpr int kBytesColumn = 14;
// Exactly holds "command 7f", the form an unknown command takes; leftJustified pads but does not
// cut, so a longer text would push the verdict to the right.
constexpr int kOperationColumn = 10;

QString Hex(std::uint8_t byte) {
    return QString::fromStdString(base::HexDigits(byte, 2));
}

// The count is held between zero and the reply's own length, so a negative count reads as "none"
// and a surplus never indexes past the expected bytes: with received 3 and replyLength 2, two
// bytes are shown.
QString ReplyBytes(const ExchangeRecord& exchange) {
    const int shown = std::clamp(exchange.received, 0, exchange.replyLength);
    if (shown == 0) {
        return QStringLiteral("none");
    }
    QStringList bytes;
    for (int i = 0; i < shown; ++i) {
        bytes << Hex(exchange.reply[i]);
    }
    return bytes.join(u' ');
}

// The verdict of the exchange itself, before what the settle discarded.
QString OwnVerdict(const ExchangeRecord& exchange) {
    // The tests run from the most specific cause down, and the first that holds names the verdict.
    // A vanished device comes first, because otherwise it would pass for a plain "no reply".
    if (const std::string gone = DeviceGoneText(exchange); !gone.empty()) {
        return QString::fromStdString(gone);
    }
    if (exchange.succeeded) {
        return QStringLiteral("acknowledged");
    }
    if (exchange.received <= 0) {
        return QStringLiteral("no reply");
    }
    // Tested before the length, so a stale reply is called late even when it is also short.
    if (exchange.stale) {
        return QStringLiteral("late reply dropped");
    }
    if (exchange.received < exchange.replyLength) {
        return QStringLiteral("incomplete reply");
    }
    // A written byte answered in full with another status: the device did not acknowledge it.
    if (exchange.command[0] == protocol::kCmdWrite) {
        return QStringLiteral("not acknowledged");
    }
    return QStringLiteral("wrong status");
}

}  // namespace

QString ExchangeVerdict(const ExchangeRecord& exchange) {
    QString verdict = OwnVerdict(exchange);
    // Added to a success as well as to a failure: the dropped bytes belonged to an earlier command
    // and do not change this one's verdict.
    if (exchange.dropped > 0) {
        verdict += QStringLiteral(", late reply dropped first");
    }
    return verdict;
}

QString ExchangeOperation(const ExchangeRecord& exchange) {
    const std::uint8_t argument = exchange.command[1];
    switch (exchange.command[0]) {
        case protocol::kCmdStart:
            return QStringLiteral("start");
        case protocol::kCmdWrite:
            return QStringLiteral("write ") + Hex(argument);
        case protocol::kCmdRead:
            // Any argument other than kAck is shown as read-nack; the raw argument still stands
            // among the line's command bytes.
            return argument == protocol::kAck ? QStringLiteral("read-ack")
                                              : QStringLiteral("read-nack");
        case protocol::kCmdStop:
            return QStringLiteral("stop");
        case protocol::kCmdReset:
            return QStringLiteral("reset");
        default:
            return QStringLiteral("command ") + Hex(exchange.command[0]);
    }
}

QString ExchangeLine(const ExchangeRecord& exchange, const QTime& at) {
    // Both command bytes are shown even for commands whose operation text leaves the argument out.
    // "a1 a0 -> b1" is 11 characters, so it gets three of padding and then the two-space gap.
    const QString bytes = Hex(exchange.command[0]) + u' ' + Hex(exchange.command[1]) +
                          QStringLiteral(" -> ") + ReplyBytes(exchange);
    return at.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
           bytes.leftJustified(kBytesColumn) + QStringLiteral("  ") +
           ExchangeOperation(exchange).leftJustified(kOperationColumn) + QStringLiteral("  ") +
           ExchangeVerdict(exchange);
}

QString BoardHeading(const CBusAdapter& adapter) {
    // The first attempt that found the board decides the heading. Its identification is text
    // received from the board, so it is escaped before it goes into a single line. Both values go
    // into one arg call, so a "%2" inside the port label would not be taken for a placeholder.
    for (const PortAttempt& attempt : adapter.Attempts()) {
        if (attempt.outcome == PortOutcome::Found) {
            return QStringLiteral("Port %1, board: %2")
                .arg(QString::fromStdString(PortLabel(attempt)),
                     QString::fromStdString(base::EscapeText(attempt.ident)));
        }
    }
    // Reached only when no attempt found a board: the ports are named in the order they were
    // tried, and an empty list gets the shorter sentence.
    QStringList tried;
    for (const PortAttempt& attempt : adapter.Attempts()) {
        tried << QString::fromStdString(PortLabel(attempt));
    }
    return tried.isEmpty() ? QStringLiteral("No board found")
                           : QStringLiteral("No board found on %1").arg(tried.join(u", "));
}

QString SearchLine(const CBusAdapter& adapter, const QTime& at) {
    return at.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
           BoardHeading(adapter);
}

// One line in, at most one out, so the size never stays above the bound. With a bound of 5000, the
// 5001st line brings the size to 5001, the oldest is removed and the dropped count becomes 1.
bool BusLog::Append(const QString& line) {
    m_lines.push_back(line);
    if (m_lines.size() <= m_maxLines) {
        return false;
    }
    m_lines.pop_front();
    ++m_dropped;
    return true;
}

// The count goes back to zero with the lines, so a cleared log no longer speaks of dropped ones.
// An open window learns of this only through its Reload.
void BusLog::Clear() {
    m_lines.clear();
    m_dropped = 0;
}

QString BusLog::DroppedText() const {
    if (m_dropped == 0) {
        return {};
    }
    return m_dropped == 1 ? QStringLiteral("1 older line dropped")
                          : QStringLiteral("%1 older lines dropped").arg(m_dropped);
}

QString BusLog::FileText(const QString& heading) const {
    QString text = heading + u'\n';
    // The note stands between the heading and the oldest line kept, where the gap is.
    if (m_dropped > 0) {
        text += DroppedText() + u'\n';
    }
    for (const QString& line : m_lines) {
        text += line + u'\n';
    }
    return text;
}

}  // namespace vorn::ui
