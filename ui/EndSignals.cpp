// End signals through a self-pipe into the dialog's event loop.
#include "ui/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

#include "ui/UtilityDlg.h"

namespace vorn::ui {
namespace {

// The pipe's write end, for the signal handler; owned by the EndSignals object.
int g_signalWrite = -1;
// Set by the handler on whichever thread takes the signal, read by the start-up search's thread
// and the dialog's: a lock-free atomic, safe in a handler and between threads.
std::atomic<bool> g_caught{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnEndSignal(int) {
    // Nothing but async-signal-safe work here, and errno as the interrupted code left it; the
    // event loop does the rest.
    const int savedErrno = errno;
    g_caught = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_signalWrite, &byte, 1);
    errno = savedErrno;
}

bool InheritedAsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

EndSignals::EndSignals() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_readEnd.Reset(ends[0]);
    m_writeEnd.Reset(ends[1]);
    g_caught = false;
    g_signalWrite = m_writeEnd.Get();
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // The search's waits go on after the handler; each port is asked about between them.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (!InheritedAsIgnored(kSignals[i])) {
            m_installed[i] = ::sigaction(kSignals[i], &action, &m_previous[i]) == 0;
        }
    }
}

EndSignals::~EndSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (m_installed[i]) {
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
    m_notifier.reset();
    g_signalWrite = -1;  // the pipe closes with its owners
}

bool EndSignals::Caught() const {
    return g_caught;
}

void EndSignals::Connect(CUtilityDlg& dlg) {
    if (!m_readEnd) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd.Get(), QSocketNotifier::Read);
    const int readEnd = m_readEnd.Get();
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &dlg, [&dlg, readEnd] {
        char byte = 0;
        while (::read(readEnd, &byte, 1) == 1) {
        }
        // A box may be up inside a handler: close it, then the dialog (after the handler, if
        // one runs).
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &dlg) {
            modal->close();
        }
        dlg.OnCancel();
    });
}

}  // namespace vorn::ui
