// Waiting for a serial device another process holds, in line with the other waiters: each is
// served in the order it came, as far as the lock folder takes their tickets.
#pragma once

#include <memory>
#include <string>

namespace vorn {

namespace platform {
class WaitTicket;
}

class CommWaitLine {
  public:
    // Joins the line of the device (a path, as the port names designate it).
    explicit CommWaitLine(const std::string& devicePath);
    ~CommWaitLine();
    CommWaitLine(const CommWaitLine&) = delete;
    CommWaitLine& operator=(const CommWaitLine&) = delete;

    // No waiter still waiting came before this one: its turn to try the device.
    bool MyTurn() const;

  private:
    std::unique_ptr<platform::WaitTicket> m_ticket;
};

}  // namespace vorn
