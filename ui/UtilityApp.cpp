// Start-up of the operator's window.
#include "ui/UtilityApp.h"

#include "ui/ApplicationName.h"
#include "ui/EndSignals.h"
#include "ui/ProgramHooks.h"
#include "ui/UtilityDlg.h"

namespace vorn::ui {

CUtilityApp::CUtilityApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationName());
    setQuitOnLastWindowClosed(false);  // the dialog's modal run decides when the program ends
}

CUtilityApp::~CUtilityApp() = default;

bool CUtilityApp::InitInstance(CBusAdapter& adapter, EndSignals& endSignals) {
    CUtilityDlg dlg(adapter);
    const ProgramHooks hooks = ProgramHooks::FromEnvironment();
    hooks.Attach(dlg);
    endSignals.Connect(dlg);
    dlg.DoModal();
    return false;
}

}  // namespace vorn::ui
