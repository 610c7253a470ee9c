// The board as a Python object holds it: one open of the process's shared board (the i2c-dev
// core's Client), its calls made without the GIL, with Ctrl-C and close() able to end them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

#include <pybind11/pybind11.h>

#include "i2cdev/Client.h"
#include "python/ForkGate.h"
#include "python/GilReleased.h"

namespace vorn::python {

// Asked between exchanges: how many times the work was asked to stop (a signal's exception
// pending, or the board being closed: once; a second signal while a write message is being
// finished: transaction::kEndNow).
using Interrupted = transaction::InterruptCheck;

// Who holds the board: every SMBus of the process shares it; an Adapter, whose operations are
// no transactions of their own, holds it alone.
enum class Holder : std::uint8_t { Smbus, Adapter };

// One call's stop conditions, seen by the interruption check on the calling thread.
struct CallState {
    const std::atomic<bool>* closing = nullptr;
    // The main thread, the only one Python runs signal handlers on; never while a fork waits.
    bool checksSignals = false;
    bool signalled = false;       // a handler raised; its exception is pending
    bool signalledAgain = false;  // another handler raised after that (its exception dropped)
    bool cut = false;             // the board is being closed

    // The end requests so far, as the core's interruption check counts them.
    int Requests();
};

class BoardSession {
  public:
    // Joins the process's board: the first open searches COM1..COM4 without a port, else opens
    // that one port (COMn or a path); later ones share the board found. OSError with the core's
    // errno for a port that did not open (FileNotFoundError, also when no port exists;
    // PermissionError with the dialout hint; EBUSY naming the holding process), OSError(ENODEV)
    // when no board answered, OSError(EBUSY) when the board of this process sits on another
    // port or an Adapter holds it.
    // wait: how long the first open of the process waits for a board another process holds.
    BoardSession(const std::optional<std::string>& port, Holder holder,
                 std::chrono::milliseconds wait = {}, int window = 0);
    // Closes the board; never throws.
    ~BoardSession();
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Gives this open back; the last one of the process closes the port, which drops DTR. The
    // call under way stops at its next exchange, with the bus released; it and every call
    // waiting for this board raise ValueError. Closing twice is fine. In a forked child it
    // touches nothing: the port is the parent's.
    void Close();
    bool IsOpen() const;
    std::string PortName() const;
    pybind11::bytes Ident() const;
    // The i2c-dev core's view of this open, for what needs no bus (the address, I2C_FUNCS).
    i2cdev::Client& Client() { return *m_client; }

    // Runs call(client, what) -> int (the core's: 0 or a count, else -errno) with the GIL
    // released, one call of this object at a time. A failure is raised: OSError(errno, what),
    // the signal handler's exception (KeyboardInterrupt for Ctrl-C), ValueError when the board
    // was closed meanwhile or belongs to the parent of this forked process.
    template <typename Call>
    int Transact(Call&& call) {
        Claimed();
        CallState state = NewCallState();
        std::string what;
        int result = 0;
        {
            const GilReleased released;
            const GatePass pass;
            std::lock_guard lock(m_callMutex);
            const CallScope scope(state);
            result = std::forward<Call>(call)(*m_client, &what);
        }
        // A signal that came while a write message was finished: raised once the call is over,
        // even when the call did all its work.
        if (result < 0 || state.signalled) {
            RaiseFailure(-result, what, state);
        }
        return result;
    }

    // Runs work(adapter) alone on the board with the GIL released, for the Adapter's own
    // operations; raises as Transact does.
    template <typename Work>
    auto Run(Work&& work) {
        std::optional<decltype(work(std::declval<CBusAdapter&>()))> result;
        Transact([&](i2cdev::Client& client, std::string*) {
            return client.WithBoard(
                [&](CBusAdapter& adapter) { result.emplace(std::forward<Work>(work)(adapter)); });
        });
        return std::move(*result);
    }

  private:
    // Makes state the one the interruption check sees on this thread while it lives.
    class CallScope {
      public:
        explicit CallScope(CallState& state);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

      private:
        CallState* m_outer;
    };

    // The interruption check every open hands the core: the calling thread's CallState.
    static Interrupted CheckInterrupt();
    CallState NewCallState() const;
    // ValueError when closed, or in a forked child (whose copy of the board is the parent's).
    void Claimed() const;
    [[noreturn]] void RaiseFailure(int errnum, const std::string& what,
                                   const CallState& state) const;
    void GiveBack();

    const pid_t m_owner;
    const Holder m_holder;
    std::unique_ptr<i2cdev::Client> m_client;
    std::mutex m_callMutex;  // one call of this object at a time: its address, then its transfer
    std::atomic<bool> m_closing{false};
    bool m_held = true;  // counted among the holders (under the GIL)
    std::string m_portName;
    std::string m_ident;
};

}  // namespace vorn::python
