// vorn: the operator's window for the VORN 2-Wire adapter.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "adapter/BusAdapter.h"
#include "adapter/SearchReport.h"
#include "base/StandardStreams.h"
#include "ui/CommandLine.h"
#include "ui/EndSignals.h"
#include "ui/UtilityApp.h"

namespace {

constexpr int kUsageError = 2;

// What the search met in the way of the port it took (a kernel console it was told to open,
// another user's stale lock it could not remove) goes to standard error, as vorn-cli says it.
void WarnAboutThePort(const vorn::CBusAdapter& adapter) {
    std::istringstream lines(vorn::ConsoleWarning(adapter) + vorn::StaleLockWarning(adapter));
    for (std::string line; std::getline(lines, line);) {
        std::fprintf(stderr, "vorn: %s\n", line.c_str());
    }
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
    // The toolkit takes its own options (-platform and the like) out of the line; the rest is
    // ours. Nothing is on the screen until the dialog shows.
    vorn::ui::CUtilityApp theApp(argc, argv);
    const CommandLine line = vorn::ui::ParseCommandLine(theApp.arguments().mid(1));
    if (line.action != CommandLine::Action::Run) {
        std::fprintf(stderr, "vorn: %s\nTry 'vorn --help'.\n",
                     line.error.toLocal8Bit().constData());
        return kUsageError;
    }
    // An end signal from here on ends the program as Exit does; during the search, before the
    // next port, without showing anything.
    vorn::ui::EndSignals endSignals;
    // The search runs before anything is on the screen; the port stays open until the dialog
    // has gone and this object goes out of scope.
    auto theAdapter = std::make_unique<vorn::CBusAdapter>(vorn::SearchRequest{
        .port = line.port.value_or(QString()).toLocal8Bit().toStdString(),
        .cancelled = [&endSignals] { return endSignals.Caught(); },
    });
    if (!endSignals.Caught()) {
        WarnAboutThePort(*theAdapter);
        theApp.InitInstance(*theAdapter, endSignals);
    }
    // The window has gone: the port goes back now, dropping DTR. The toolkit's own teardown has
    // nothing left to do for the operator but can wait seconds on the desktop's services (a
    // clipboard manager asked to take over a selection, the accessibility bus), so the process
    // ends here, unless text copied from the window is on the clipboard and is to outlive it.
    theAdapter.reset();
    if (!theApp.HoldsCopiedText()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
