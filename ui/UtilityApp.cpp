// Start-up of the operator's window.
#include "ui/UtilityApp.h"

#include "ui/ApplicationName.h"
#include "ui/DialogFont.h"
#include "ui/EndSignals.h"
#include "ui/ProgramHooks.h"
#include "ui/UtilityDlg.h"

namespace vorn::ui {

CUtilityApp::CUtilityApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationName());
    // Boxes and menus in the dialog's font: the window reads as one, and start-up loads one
    // family rather than two.
    setFont(DialogFont());
    setQuitOnLastWindowClosed(false);  // the dialog's modal run decides when the program ends
}

CUtilityApp::~CUtilityApp() = default;

bool CUtilityApp::InitInstance(CBusAdapter& adapter) {
    CUtilityDlg dlg(adapter);
    const ProgramHooks hooks = ProgramHooks::FromEnvironment();
    hooks.Attach(dlg);
    const EndSignals endSignals(dlg);
    dlg.DoModal();
    return false;
}

}  // namespace vorn::ui
