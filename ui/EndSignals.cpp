// End signals through a self-pipe into the dialog's event loop.
#include "ui/EndSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <array>

#include "ui/UtilityDlg.h"

namespace vorn::ui {
namespace {

constexpr std::array kEndSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, for the signal handler; owned by the EndSignals object.
int g_signalWrite = -1;

void OnEndSignal(int) {
    const char byte = 0;
    // Nothing but an async-signal-safe write here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalWrite, &byte, 1);
}

}  // namespace

EndSignals::EndSignals(CUtilityDlg& dlg) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_readEnd.Reset(ends[0]);
    m_writeEnd.Reset(ends[1]);
    g_signalWrite = m_writeEnd.Get();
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
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

EndSignals::~EndSignals() {
    if (!m_notifier) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int signal : kEndSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    m_notifier.reset();
    g_signalWrite = -1;  // the pipe closes with its owners
}

}  // namespace vorn::ui
