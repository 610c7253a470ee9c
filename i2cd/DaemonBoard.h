// The daemon's board: held from the first search to the end, whether or not a program has the
// node open; lost when a call finds the serial device gone, then searched for again in the
// background (every call fails with EIO meanwhile) and served on the same node once it is back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "i2cdev/Client.h"

namespace vorn::i2cd {

class OpenFile;

class DaemonBoard {
  public:
    using Say = std::function<void(const std::string&)>;

    // request.interrupted ends a search and a transfer under way (the daemon's end signals).
    // say gets a line for the board lost and found again (without the program's name).
    DaemonBoard(i2cdev::BoardRequest request, Say say);
    ~DaemonBoard();
    DaemonBoard(const DaemonBoard&) = delete;
    DaemonBoard& operator=(const DaemonBoard&) = delete;

    // The first search, in the foreground; false with opening saying why.
    bool Take(i2cdev::BoardOpening& opening);

    bool Present() const { return m_present.load(); }
    // Changes each time the board comes back: a client of an older one is stale.
    std::uint64_t Generation() const { return m_generation.load(); }
    // A client of its own for one open; nullptr while the board is away.
    std::unique_ptr<i2cdev::Client> OpenClient();

    // A call found the serial device gone: every client lets go of it (the port is given back)
    // and the search runs again in the background until the board answers or Stop().
    void Lost();
    // Ends the search, lets go of every client and gives the board back.
    void Stop();

    // "COM1" (or the path), and the identification as text; "" while away.
    std::string PortName() const;
    std::string Ident() const;

    // The opens of the node, so that a loss reaches each of them.
    void Attach(OpenFile* file);
    void Detach(OpenFile* file);

  private:
    void SearchUntilFound();

    i2cdev::BoardRequest m_request;
    Say m_say;
    std::unique_ptr<i2cdev::Client> m_anchor;  // keeps the board open between opens
    std::string m_lostPort;                    // where it was when it went
    std::atomic<bool> m_present{false};
    std::atomic<std::uint64_t> m_generation{0};
    std::set<OpenFile*> m_files;  // main thread only

    mutable std::mutex m_mutex;  // the anchor, between the search thread and the main thread
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_search;
};

}  // namespace vorn::i2cd
