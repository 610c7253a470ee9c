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

int g_signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 0;
    // Nothing but an async-signal-safe write here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

EndSignals::EndSignals(CUtilityDlg& dlg) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &dlg, [&dlg] {
        char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) == 1) {
        }
        // A box may be up inside a handler: close it, then the dialog.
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
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

}  // namespace vorn::ui
