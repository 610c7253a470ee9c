// Hooks for tests and screenshots, switched on from the environment.
#pragma once

#include <QString>

namespace vorn::ui {

class CUtilityDlg;

// Read from the environment once, at start-up:
//   VORN_UI_TRACE=1       writes "box\t<caption>\t<text>" for every message box, "shown" when
//                         the dialog first shows and "raised" when another start brought it to
//                         the front to stderr, and dismisses each box at once;
//   VORN_UI_QUIT_ON_SHOW=1 ends the dialog, as Exit does, as soon as it has been shown;
//   VORN_UI_GRAB=<file>   saves a PNG picture of the shown dialog to the file, then ends it.
struct ProgramHooks {
    bool trace = false;
    bool quitOnShow = false;
    QString grabPath;

    static ProgramHooks FromEnvironment();
    void Attach(CUtilityDlg& dlg) const;
};

}  // namespace vorn::ui
