// SIGTERM, SIGINT and SIGHUP end the dialog as Exit does, so the port is closed on the way out.
#pragma once

#include <memory>

#include "base/UniqueFd.h"

class QSocketNotifier;

namespace vorn::ui {

class CUtilityDlg;

// The signals are caught for the object's lifetime; the handler only writes a byte into a pipe,
// and the dialog's thread does the rest. A box that is up is closed first.
class EndSignals {
  public:
    explicit EndSignals(CUtilityDlg& dlg);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

  private:
    base::UniqueFd m_readEnd;
    base::UniqueFd m_writeEnd;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace vorn::ui
