// The line's tickets beside the device's lock file.
#include "serial/CommWaitLine.h"

#include "serial/CommEnvironment.h"
#include "serial/platform/UucpLock.h"
#include "serial/platform/WaitLine.h"

namespace vorn {

// Files a ticket in the lock folder under the device's lock name; MyTurn asks that ticket whether
// it is first.
CommWaitLine::CommWaitLine(const std::string& devicePath)
    : m_ticket(std::make_unique<platform::WaitTicket>(CommLockDirectory(),
                                                      platform::UucpLockName(devicePath))) {}

// Defined here because unique_ptr needs the complete WaitTicket to delete it.
CommWaitLine::~CommWaitLine() = default;

bool CommWaitLine::MyTurn() const {
    return m_ticket->First();
}

}  // namespace vorn
