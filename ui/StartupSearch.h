// The start-up search for the board on a thread of its own: the port's open, its pause before the
// DTR pulse and the identification pass while the toolkit starts and the dialog is built, not
// after.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "adapter/BusAdapter.h"

namespace vorn::ui {

// The adapter exists from the start, so that the dialog can be built on it, but nothing else
// touches it until Wait has returned: from then on it is the waiting thread's.
class StartupSearch {
  public:
    // Starts the search at once: COM1 to COM4, or `port` where it is not empty. `cancelled` is
    // asked on the search's thread before each port, as the search's own.
    StartupSearch(std::string port, std::function<bool()> cancelled);
    // Ends a search still running before its next port, waits for it, and gives back the port
    // (dropping DTR, its lock going with it).
    ~StartupSearch();
    StartupSearch(const StartupSearch&) = delete;
    StartupSearch& operator=(const StartupSearch&) = delete;

    // The adapter, to be kept by reference only (the dialog's) until Wait.
    CBusAdapter& Adapter() { return *m_adapter; }
    // Waits for the search's end; the adapter with its outcome.
    CBusAdapter& Wait();
    // As the destructor, for a start that ends before the dialog: the port goes back at once.
    void Abandon();

  private:
    std::atomic<bool> m_abandoned{false};
    std::unique_ptr<CBusAdapter> m_adapter;  // the search's thread's until Wait
    std::thread m_thread;
};

}  // namespace vorn::ui
