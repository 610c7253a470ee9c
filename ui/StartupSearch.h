// The start-up search for the board on a thread of its own: the port's open, its pause before the
// DTR pulse and the identification pass while the toolkit starts and not after it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "adapter/BusAdapter.h"

namespace vorn::ui {

// Nothing touches the adapter while the search runs; once it has ended, the adapter belongs to
// the thread that took it.
class StartupSearch {
  public:
    // Starts the search at once: COM1 to COM4, or `port` where it is not empty. `cancelled` is
    // asked on the search's thread before each port, as the search's own.
    StartupSearch(std::string port, std::function<bool()> cancelled);
    // A search still running is abandoned (Abandon).
    ~StartupSearch();
    StartupSearch(const StartupSearch&) = delete;
    StartupSearch& operator=(const StartupSearch&) = delete;

    // Waits for the search's end and hands over the adapter it made; null after Abandon.
    std::unique_ptr<CBusAdapter> Take();
    // Ends the search before its next port, waits for it, and gives back the port it holds
    // (dropping DTR, its lock going with it): for a start that ends before the dialog.
    void Abandon();

  private:
    void Join();

    std::atomic<bool> m_abandoned{false};
    std::unique_ptr<CBusAdapter> m_adapter;  // written on the search's thread until Join
    std::thread m_thread;
};

}  // namespace vorn::ui
