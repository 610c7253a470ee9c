// Start-up of the operator's window.
#include "ui/UtilityApp.h"

#include <QClipboard>
#include <cstdio>
#include <sstream>
#include <string>

#include "adapter/SearchReport.h"
#include "ui/ApplicationName.h"
#include "ui/DialogFont.h"
#include "ui/EndSignals.h"
#include "ui/ProgramHooks.h"
#include "ui/StartupSearch.h"
#include "ui/UtilityDlg.h"
#include "ui/WindowHandOver.h"

namespace vorn::ui {
namespace {

// The board was held by another start of this program (the same user's): that window comes to
// the front, and this start ends without one of its own.
bool HandedOver(const CBusAdapter& adapter) {
    if (adapter.IsFound()) {
        return false;
    }
    for (const PortAttempt& attempt : adapter.Attempts()) {
        const CommOpenError& failure = attempt.openFailure;
        if (attempt.outcome == PortOutcome::NotOpened &&
            failure.reason == CommOpenFailure::Locked && failure.lockOwner > 0 &&
            AskToComeForward(failure.lockOwner)) {
            return true;
        }
    }
    return false;
}

// What the search met in the way of the port it took (a kernel console it was told to open,
// another user's stale lock it could not remove) goes to standard error, as vorn-cli says it.
void WarnAboutThePort(const CBusAdapter& adapter) {
    std::istringstream lines(ConsoleWarning(adapter) + StaleLockWarning(adapter));
    for (std::string line; std::getline(lines, line);) {
        std::fprintf(stderr, "vorn: %s\n", line.c_str());
    }
}

}  // namespace

CUtilityApp::CUtilityApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationName());
    // Boxes and menus in the dialog's font: the window reads as one, and start-up loads one
    // family rather than two.
    setFont(DialogFont());
    setQuitOnLastWindowClosed(false);  // the dialog's modal run decides when the program ends
}

CUtilityApp::~CUtilityApp() = default;

bool CUtilityApp::InitInstance(StartupSearch& search, EndSignals& endSignals) {
    // Building the dialog touches no adapter, and shows nothing: it is done while the search
    // runs, and the dialog is dropped unseen where the start ends here.
    CUtilityDlg dlg(search.Adapter());
    CBusAdapter& adapter = search.Wait();
    if (endSignals.Caught()) {
        return false;
    }
    WarnAboutThePort(adapter);
    if (HandedOver(adapter)) {
        return false;
    }
    const HandOverServer handOver;
    QObject::connect(&handOver, &HandOverServer::ComeForward, &dlg, &CUtilityDlg::BringToFront);
    const ProgramHooks hooks = ProgramHooks::FromEnvironment();
    hooks.Attach(dlg);
    endSignals.Connect(dlg);
    dlg.DoModal();
    return false;
}

bool CUtilityApp::HoldsCopiedText() const {
    return clipboard()->ownsClipboard();
}

}  // namespace vorn::ui
