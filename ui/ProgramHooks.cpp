// End signals through a self-pipe, and the environment's test and screenshot hooks.
#include "ui/ProgramHooks.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <array>
#include <cstdio>

#include "ui/UtilityDlg.h"

namespace vorn::ui {
namespace {

constexpr char kTraceVariable[] = "VORN_UI_TRACE";
constexpr char kQuitOnShowVariable[] = "VORN_UI_QUIT_ON_SHOW";
constexpr char kGrabVariable[] = "VORN_UI_GRAB";
constexpr std::array kEndSignals{SIGTERM, SIGINT, SIGHUP};

int g_signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 0;
    // Nothing but an async-signal-safe write here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

void Trace(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

ProgramHooks ProgramHooks::FromEnvironment() {
    ProgramHooks hooks;
    hooks.trace = qEnvironmentVariableIntValue(kTraceVariable) != 0;
    hooks.quitOnShow = qEnvironmentVariableIntValue(kQuitOnShowVariable) != 0;
    hooks.grabPath = qEnvironmentVariable(kGrabVariable);
    return hooks;
}

void ProgramHooks::Attach(CUtilityDlg& dlg) const {
    if (trace) {
        dlg.SetMessageSink([](QMessageBox& box) {
            Trace(QStringLiteral("box\t%1\t%2").arg(box.windowTitle(), box.text()));
            // Shown for real, then dismissed as soon as its own modal loop runs.
            QTimer::singleShot(0, &box, &QMessageBox::accept);
            box.exec();
        });
        QObject::connect(&dlg, &CUtilityDlg::Shown, &dlg, [] { Trace(QStringLiteral("shown")); });
    }
    if (!grabPath.isEmpty()) {
        const QString path = grabPath;
        QObject::connect(&dlg, &CUtilityDlg::Shown, &dlg, [&dlg, path] {
            QTimer::singleShot(0, &dlg, [&dlg, path] {
                dlg.grab().save(path, "PNG");
                dlg.OnCancel();
            });
        });
    } else if (quitOnShow) {
        QObject::connect(&dlg, &CUtilityDlg::Shown, &dlg,
                         [&dlg] { QTimer::singleShot(0, &dlg, [&dlg] { dlg.OnCancel(); }); });
    }
}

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
