// The service manager's readiness protocol: one datagram ("READY=1", "STOPPING=1") to the
// socket $NOTIFY_SOCKET names. Written here rather than linking libsystemd for it: it is one
// sendto() on a documented, stable protocol, and the daemon then runs the same with or without
// systemd's libraries.
#pragma once

#include <string_view>

namespace vorn::i2cd {

// False when no service manager asked (the variable is unset or empty) or the datagram could
// not be sent.
bool NotifyServiceManager(std::string_view state);

}  // namespace vorn::i2cd
