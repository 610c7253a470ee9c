// Start-up of the operator's window.
#include "ui/UtilityApp.h"

#include <QClipboard>

#include "ui/ApplicationName.h"
#include "ui/DialogFont.h"
#include "ui/EndSignals.h"
#include "ui/ProgramHooks.h"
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

}  // namespace

CUtilityApp::CUtilityApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationName());
    // Boxes and menus in the dialog's font: the window reads as one, and start-up loads one
    // family rather than two.
    setFont(DialogFont());
    setQuitOnLastWindowClosed(false);  // the dialog's modal run decides when the program ends
}

CUtilityApp::~CUtilityApp() = default;

bool CUtilityApp::InitInstance(CBusAdapter& adapter, EndSignals& endSignals) {
    if (HandedOver(adapter)) {
        return false;
    }
    CUtilityDlg dlg(adapter);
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
