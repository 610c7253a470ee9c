// SIGTERM, SIGINT and SIGHUP end the program as Exit does, so the port is closed on the way out:
// during the start-up search as during the dialog's life.
#pragma once

#include <array>
#include <csignal>
#include <memory>

#include "base/UniqueFd.h"

class QSocketNotifier;

namespace vorn::ui {

class CUtilityDlg;

// The signals are caught for the object's lifetime, each unless it was inherited as ignored
// (nohup's SIGHUP stays ignored); the handler only writes a byte into a pipe, and the dialog's
// thread does the rest. Made before the search, so that the search can ask Caught() before
// each port; connected to the dialog once it exists.
class EndSignals {
  public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // An end signal has come (at any time since construction).
    bool Caught() const;
    // From now on an end signal closes a box that is up and then the dialog; one that came
    // before is carried out as soon as the event loop runs.
    void Connect(CUtilityDlg& dlg);

  private:
    static constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

    base::UniqueFd m_readEnd;
    base::UniqueFd m_writeEnd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::array<struct sigaction, kSignals.size()> m_previous{};
    std::array<bool, kSignals.size()> m_installed{};
};

}  // namespace vorn::ui
