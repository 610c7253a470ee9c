// vorn: the operator's window for the VORN 2-Wire adapter.
#include <QtGlobal>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "base/StandardStreams.h"
#include "ui/CommandLine.h"
#include "ui/EndSignals.h"
#include "ui/StartupSearch.h"
#include "ui/UtilityApp.h"

namespace {

constexpr int kUsageError = 2;

// A toolkit that cannot start (no display to start on) ends the process after its fatal
// message: the search running beside it gives its port back first, its lock with it.
std::atomic<vorn::ui::StartupSearch*> g_searchBesideToolkit{nullptr};
std::thread::id g_mainThread;
QtMessageHandler g_toolkitMessages = nullptr;

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && std::this_thread::get_id() == g_mainThread) {
        if (vorn::ui::StartupSearch* search = g_searchBesideToolkit.load(); search != nullptr) {
            search->Abandon();
        }
    }
    if (g_toolkitMessages != nullptr) {
        g_toolkitMessages(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, text).toLocal8Bit().constData());
    }
}

QString PortOf(const vorn::ui::CommandLine& line) {
    return line.port.value_or(QString());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!vorn::base::OpenStandardStreams()) {
        return 1;
    }
    using vorn::ui::CommandLine;
    // Help and version are answered before the toolkit starts: they need no display.
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);
    }
    // So is a bad line: it is refused before the toolkit would need a display to start.
    const CommandLine early = vorn::ui::ParseCommandLine(vorn::ui::WithoutToolkitOptions(words));
    switch (early.action) {
        case CommandLine::Action::Help:
            std::fputs(vorn::ui::HelpText().toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::fputs(vorn::ui::VersionText().toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Action::Error:
            std::fprintf(stderr, "vorn: %s\nTry 'vorn --help'.\n",
                         early.error.toLocal8Bit().constData());
            return kUsageError;
        case CommandLine::Action::Run:
            break;
    }
    // Made by the toolkit once the search runs beside it (below); it goes last at the end, after
    // the end signals' notifier.
    std::optional<vorn::ui::CUtilityApp> theApp;
    // An end signal from here on ends the program as Exit does; during the search, before the
    // next port, without showing anything.
    vorn::ui::EndSignals endSignals;
    // The toolkit sets the user's locale as it starts; set here, before the search's thread
    // exists, setlocale never runs beside it, and the search reads the locale it always had.
    std::setlocale(LC_ALL, "");
    // The search starts now, on a thread of its own: its pauses pass while the toolkit starts
    // and the dialog is built. Nothing is on the screen until the dialog shows, after the search
    // has ended; the port stays open until the dialog has gone.
    const auto searchEnded = [&endSignals] { return endSignals.Caught(); };
    std::optional<vorn::ui::StartupSearch> search;
    search.emplace(PortOf(early).toLocal8Bit().toStdString(), searchEnded);
    // The toolkit takes its own options (-platform and the like) out of the line; the rest is
    // ours.
    g_mainThread = std::this_thread::get_id();
    g_searchBesideToolkit = &*search;
    g_toolkitMessages = qInstallMessageHandler(OnToolkitMessage);
    theApp.emplace(argc, argv);
    qInstallMessageHandler(g_toolkitMessages);
    g_searchBesideToolkit = nullptr;
    const CommandLine line = vorn::ui::ParseCommandLine(theApp->arguments().mid(1));
    if (line.action != CommandLine::Action::Run) {
        search.reset();
        std::fprintf(stderr, "vorn: %s\nTry 'vorn --help'.\n",
                     line.error.toLocal8Bit().constData());
        return kUsageError;
    }
    if (PortOf(line) != PortOf(early)) {
        // The toolkit read the line otherwise than the early look did: the port it leaves is
        // searched, once the one searched so far has been given back.
        search.reset();
        search.emplace(PortOf(line).toLocal8Bit().toStdString(), searchEnded);
    }
    theApp->InitInstance(*search, endSignals);
    // The window has gone: the port goes back now, dropping DTR. The toolkit's own teardown has
    // nothing left to do for the operator but can wait seconds on the desktop's services (a
    // clipboard manager asked to take over a selection, the accessibility bus), so the process
    // ends here, unless text copied from the window is on the clipboard and is to outlive it.
    search.reset();
    if (!theApp->HoldsCopiedText()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
