/*
 * Runs the program under test as a child process with a prepared environment and reads its trace
 * back from standard error. The constructor starts it, the reading methods pull in what it has
 * written so far, and the destructor kills it if it still runs. Bytes read stay in m_stderr, so
 * each call filters the whole output again and a line once seen is still there for later calls.
 */
#include "tests/ui/ProgramProcess.h"

#include <algorithm>
#include <iterator>

namespace vorn::ui::test {

Program::Program(const QString& path, const QStringList& hooks, const QStringList& arguments,
                 const QMap<QString, QString>& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VORN_UI_TRACE"), QStringLiteral("1"));
    for (const QString& hook : hooks) {
        environment.insert(hook, QStringLiteral("1"));
    }
    // Applied last, so these override the hooks and the platform: an empty QT_QPA_PLATFORM undoes
    // the offscreen set above.
    for (auto variable = variables.begin(); variable != variables.end(); ++variable) {
        if (variable.value().isEmpty()) {
            environment.remove(variable.key());
        } else {
            environment.insert(variable.key(), variable.value());
        }
    }
    m_process.setProcessEnvironment(environment);
    m_process.setReadChannel(QProcess::StandardError);  // where the trace goes
    m_process.start(path, arguments);
}

Program::~Program() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool Program::WaitForLine(const QString& line) {
    while (!TraceLines().contains(line)) {
        // The limit is for each wait, not the whole call.
        if (!m_process.waitForReadyRead(kStartTimeoutMs)) {
            return TraceLines().contains(line);
        }
    }
    return true;
}

QStringList Program::TraceLines() {
    m_stderr += m_process.readAllStandardError();
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(m_stderr).split(u'\n')) {
        if (line.startsWith(QStringLiteral("box\t")) || line == QLatin1String(kShownLine) ||
            line == QLatin1String(kRaisedLine)) {
            lines << line;
        }
    }
    return lines;
}

QString Program::ErrorOutput() {
    // Called for its side effect: it moves pending output into m_stderr.
    TraceLines();
    return QString::fromLocal8Bit(m_stderr);
}

std::vector<std::string> Matching(const std::vector<std::string>& lines, std::string_view line) {
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [line](const std::string& l) { return l == line; });
    return found;
}

}  // namespace vorn::ui::test
