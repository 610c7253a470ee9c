// The line of processes waiting for one busy serial device: each holds a ticket file in the lock
// folder, named by the time it came and locked (flock) while it waits, so that the waiters are
// served in the order they came and one that ended leaves no gap in the line.
#pragma once

#include <filesystem>
#include <string>

#include "base/UniqueFd.h"

namespace vorn::platform {

class WaitTicket {
  public:
    // Joins the line for the lock name (LCK..NAME); in a folder that takes no ticket there is
    // no line, and the ticket is always first.
    WaitTicket(const std::filesystem::path& lockDir, const std::string& lockName);
    // Leaves the line.
    ~WaitTicket();
    WaitTicket(const WaitTicket&) = delete;
    WaitTicket& operator=(const WaitTicket&) = delete;

    // No waiter that is still waiting came before this one. Tickets of waiters that ended
    // without leaving (killed) are removed on the way.
    bool First() const;
    bool InLine() const { return m_fd.IsValid(); }

  private:
    std::filesystem::path m_dir;
    std::string m_prefix;  // of every ticket of this line
    std::string m_name;    // this ticket's
    base::UniqueFd m_fd;
};

}  // namespace vorn::platform
