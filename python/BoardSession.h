// The board as the Python objects hold it: one CBusAdapter at a time, bus work without the GIL.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <pybind11/pybind11.h>

#include "adapter/BusAdapter.h"

namespace vorn::python {

// Asked between exchanges: true once the work is to stop (its exception is then pending).
using Interrupted = std::function<bool()>;

class BoardSession {
  public:
    // Searches COM1..COM4 without a port, else identifies on that one port (COMn or a path).
    // OSError(EBUSY) while another session of this process holds the board (it owns the one
    // port slot), OSError(ENODEV) when no board answered.
    explicit BoardSession(const std::optional<std::string>& port);
    ~BoardSession();
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Closes the port, which drops DTR; later bus work raises ValueError. Closing twice is fine.
    void Close();
    bool IsOpen() const;
    std::string PortName() const;
    pybind11::bytes Ident() const;

    // Runs work(adapter, interrupted) with the GIL released, one thread at a time. The work
    // asks interrupted() before each exchange; that looks for pending signals with the GIL taken
    // back. Once it said yes, the work releases the bus and returns, and the exception the
    // signal's handler raised (KeyboardInterrupt for Ctrl-C) is raised from here.
    template <typename Work>
    auto Run(Work&& work) {
        bool stopped = false;
        const Interrupted interrupted = [&stopped] {
            if (!stopped) {
                stopped = SignalPending();
            }
            return stopped;
        };
        std::optional<decltype(work(std::declval<CBusAdapter&>(), interrupted))> result;
        {
            pybind11::gil_scoped_release released;
            std::lock_guard lock(m_busMutex);
            if (m_adapter) {
                result.emplace(std::forward<Work>(work)(*m_adapter, interrupted));
            }
        }
        if (stopped) {
            throw pybind11::error_already_set();
        }
        if (!result) {
            ThrowClosed();
        }
        return std::move(*result);
    }

  private:
    static bool SignalPending();
    [[noreturn]] static void ThrowClosed();

    std::mutex m_busMutex;  // held while the board works, and to close it
    std::unique_ptr<CBusAdapter> m_adapter;
    // Read with the GIL held while another thread may be working: never behind m_busMutex.
    std::atomic<bool> m_open{false};
    std::string m_portName;
    std::string m_ident;
};

}  // namespace vorn::python
