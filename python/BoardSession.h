// The board as the Python objects hold it: one CBusAdapter at a time, bus work without the GIL.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

#include <pybind11/pybind11.h>

#include "adapter/BusAdapter.h"

namespace vorn::python {

// Asked between exchanges: true once the work is to stop (a signal's exception pending, or the
// board being closed).
using Interrupted = std::function<bool()>;

class BoardSession {
  public:
    // Searches COM1..COM4 without a port, else identifies on that one port (COMn or a path).
    // OSError with the errno of the port that did not open (FileNotFoundError, PermissionError,
    // EBUSY with the holder named, also while another session of this process holds the board),
    // OSError(ENODEV) when no board answered.
    explicit BoardSession(const std::optional<std::string>& port);
    // Closes the board; never throws.
    ~BoardSession();
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Closes the port, which drops DTR. Work under way stops at its next exchange, with the bus
    // released; it and every call waiting for the board raise ValueError. Closing twice is
    // fine. In a forked child only the child's descriptor goes: the port is the parent's.
    void Close();
    bool IsOpen() const;
    std::string PortName() const;
    pybind11::bytes Ident() const;

    // Runs work(adapter, interrupted) with the GIL released, one thread at a time. The work
    // asks interrupted() before each exchange; that looks for pending signals with the GIL taken
    // back. Once it said yes, the work releases the bus and returns, and the exception the
    // signal's handler raised (KeyboardInterrupt for Ctrl-C) is raised from here; ValueError
    // when the board was closed meanwhile, or belongs to the parent of this forked process.
    template <typename Work>
    auto Run(Work&& work) {
        ClaimedByThisProcess();
        bool signalled = false;
        bool cut = false;
        const Interrupted interrupted = [this, &signalled, &cut] {
            if (!signalled && !cut) {
                signalled = SignalPending();
                cut = !signalled && m_closing;
            }
            return signalled || cut;
        };
        std::optional<decltype(work(std::declval<CBusAdapter&>(), interrupted))> result;
        {
            pybind11::gil_scoped_release released;
            std::lock_guard lock(m_busMutex);
            if (m_adapter) {
                result.emplace(std::forward<Work>(work)(*m_adapter, interrupted));
            }
        }
        if (signalled) {
            throw pybind11::error_already_set();
        }
        if (!result || cut) {
            ThrowClosed();
        }
        return std::move(*result);
    }

  private:
    static bool SignalPending();
    [[noreturn]] static void ThrowClosed();
    // ValueError in a forked child, whose copy of the board is forgotten.
    void ClaimedByThisProcess();
    // In a forked child: lets go of the parent's board without touching the device.
    void Forget();
    // Closes the adapter once the work under way has ended; no GIL needed.
    void Shut();

    const pid_t m_owner;
    std::mutex m_busMutex;  // held while the board works, and to close it
    std::unique_ptr<CBusAdapter> m_adapter;
    // Read with the GIL held while another thread may be working: never behind m_busMutex.
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_forgotten{false};
    std::string m_portName;
    std::string m_ident;
};

}  // namespace vorn::python
