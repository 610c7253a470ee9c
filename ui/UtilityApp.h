// The application object: the toolkit's application plus the start-up hook that runs the dialog.
#pragma once

#include <QApplication>

#include "adapter/BusAdapter.h"

namespace vorn::ui {

class EndSignals;
class StartupSearch;

class CUtilityApp : public QApplication {
    Q_OBJECT

  public:
    CUtilityApp(int& argc, char** argv);
    ~CUtilityApp() override;

    // Runs the main dialog on the search's adapter until it ends, the end signals connected to
    // it. The dialog is built while the search may still run; nothing is shown, nor said on
    // standard error, before it has ended, and an end signal that came meanwhile ends the
    // program there. Returns false: there is no further message loop, the program ends when
    // the dialog has gone.
    bool InitInstance(StartupSearch& search, EndSignals& endSignals);

    // Text copied in this program is on the clipboard: the toolkit's own end hands it to the
    // desktop's clipboard manager, so that it outlives the program.
    bool HoldsCopiedText() const;
};

}  // namespace vorn::ui
