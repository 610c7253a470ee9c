// The bus log's text: one line per command exchange, the search's outcome, and a bounded list of
// them. No widgets: the table tests link it alone.
#pragma once

#include <QString>
#include <QStringList>
#include <QTime>
#include <cstddef>
#include <deque>

#include "adapter/BusAdapter.h"

namespace vorn::ui {

// Lines kept; older ones go, and the log says how many went.
inline constexpr std::size_t kBusLogLines = 5000;

// What the board made of the command: "acknowledged", "not acknowledged", "no reply",
// "wrong status", "late reply dropped" (the reply was followed by more bytes and not trusted),
// "incomplete reply", or the serial device gone. A late reply of the command before, discarded
// while the line settled, is said after it: "acknowledged, late reply dropped first".
QString ExchangeVerdict(const ExchangeRecord& exchange);
// "read-nack", "write a0", ...
QString ExchangeOperation(const ExchangeRecord& exchange);
// "12:04:05.120  a1 a0 -> b1     write a0   acknowledged": the time, the command bytes, the reply
// bytes that arrived ("none"), the operation and the verdict.
QString ExchangeLine(const ExchangeRecord& exchange, const QTime& at);
// The port the board answered on and its identification, or that none answered: the log's head.
QString BoardHeading(const CBusAdapter& adapter);
// The same, timed, as a line of the log after each search.
QString SearchLine(const CBusAdapter& adapter, const QTime& at);

class BusLog {
  public:
    explicit BusLog(std::size_t maxLines = kBusLogLines) : m_maxLines(maxLines) {}

    // Appends a line; beyond the bound the oldest goes. True when one went.
    bool Append(const QString& line);
    void Clear();

    const std::deque<QString>& Lines() const { return m_lines; }
    std::size_t Dropped() const { return m_dropped; }
    std::size_t MaxLines() const { return m_maxLines; }
    // "1234 older lines dropped", or "" while none were.
    QString DroppedText() const;
    // The whole log as a text file: the heading, the dropped note, the lines, each ending in \n.
    QString FileText(const QString& heading) const;

  private:
    std::size_t m_maxLines;
    std::deque<QString> m_lines;
    std::size_t m_dropped = 0;
};

}  // namespace vorn::ui
