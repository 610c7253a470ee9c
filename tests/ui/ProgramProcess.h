// The built vorn program run offscreen with its trace hook, as the program tests start it, and
// the lines of a board's log.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ui::test {

inline constexpr int kStartTimeoutMs = 10000;
inline constexpr char kShownLine[] = "shown";
inline constexpr char kRaisedLine[] = "raised";

// The program, offscreen, with the trace hook (and any others) switched on.
class Program {
  public:
    // `variables`: more of the environment; an empty value takes the variable out.
    explicit Program(const QString& path = QStringLiteral(VORN_BINARY),
                     const QStringList& hooks = {}, const QStringList& arguments = {},
                     const QMap<QString, QString>& variables = {});
    ~Program();

    // Waits until the program has traced this line; false when it never did.
    bool WaitForLine(const QString& line);
    // The hook's lines ("box ...", "shown"), without the toolkit's own chatter.
    QStringList TraceLines();
    // Everything written to standard error so far, a box's text of several lines included.
    QString ErrorOutput();
    bool Finish() { return m_process.waitForFinished(kStartTimeoutMs); }
    QProcess& Process() { return m_process; }

  private:
    QProcess m_process;
    QByteArray m_stderr;
};

// The lines of the log that are exactly this one.
std::vector<std::string> Matching(const std::vector<std::string>& lines, std::string_view line);

}  // namespace vorn::ui::test
