// The one board of the process, shared by every descriptor and SMBus object that has the bus
// open: found at the first open, given back at the last close, forgotten by a forked child.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "adapter/BusAdapter.h"
#include "transaction/BusTransaction.h"

namespace vorn::i2cdev {

struct BoardRequest {
    // Empty: COM1..COM4 in turn, as every front end searches; else this port (COMn or a path).
    std::string port;
    // Asked before each port of the search; true ends it (EINTR).
    transaction::InterruptCheck interrupted;
    // How long the first open waits for a board another process holds (SearchRequest::wait).
    std::chrono::milliseconds wait{0};
    // Commands ahead of their replies (1 to kMaxWindow) for the process's board, which every
    // open shares: the last open that gives one sets it. 0 leaves it as it is (at the search:
    // VORN_WINDOW's, or lockstep).
    int window = 0;
};

struct BoardOpening {
    // 0, or ENOENT (no port exists), EACCES (a port is forbidden), EBUSY (another process holds
    // it, or another CBusAdapter of this process, the reason naming the holder), ENODEV (no board
    // answered), EINTR (the search was stopped)
    int error = 0;
    std::string reason;     // for a failure: "held by vorn-cli (process 4711)" for EBUSY, else
                            // "no adapter found" and a line for each port tried
    std::string warning;    // a line each: the board sits on a kernel console, a stale lock in
                            // the way could not be removed; "" otherwise
    bool searched = false;  // this opening ran the search (the first one)
};

class SharedBoard;

// One reference to the process's board; movable, released when it goes (or by Release()).
class BoardRef {
  public:
    BoardRef() = default;
    ~BoardRef() { Release(); }
    BoardRef(BoardRef&& other) noexcept;
    BoardRef& operator=(BoardRef&& other) noexcept;
    BoardRef(const BoardRef&) = delete;
    BoardRef& operator=(const BoardRef&) = delete;

    // Takes a reference, searching for the board when no reference is held in this process.
    static BoardRef Acquire(const BoardRequest& request, BoardOpening& opening);

    // Held, and taken in this process (not inherited across fork).
    bool IsValid() const;
    // The last reference gives the board back: stop owed, DTR down, settings restored, lock
    // removed. A reference inherited across fork lets go of nothing.
    void Release();

    // Runs work(adapter) alone on the board (one transaction at a time across all references).
    // False, without running it, when the reference is not valid.
    template <typename Work>
    bool Run(Work&& work) {
        std::mutex* mutex = BusMutex();
        if (mutex == nullptr) {
            return false;
        }
        std::lock_guard lock(*mutex);
        if (!IsValid()) {
            return false;  // the board was given back at exit meanwhile
        }
        std::forward<Work>(work)(*m_adapter);
        return true;
    }

    std::string PortName() const;

  private:
    std::mutex* BusMutex() const;

    CBusAdapter* m_adapter = nullptr;
    std::uint64_t m_generation = 0;  // the fork generation the reference was taken in
};

// Gives the process's board back now, as the end of the process would: for a process about to
// exec, whose descriptors of the port go with the exec while its lock would stay. Every
// reference goes stale (its calls give -ENODEV). Touches nothing in a process that did not take
// the board itself (a vfork child, which shares the memory).
void GiveBackBoard();

}  // namespace vorn::i2cdev
