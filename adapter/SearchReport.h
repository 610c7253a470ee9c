// The search's outcome in words, the same for every front end: per port why it was not the
// adapter, the devices the search leaves out, the console warning, the vanished device. Every
// name and text that came from outside (environment, command line, the board) is escaped.
#pragma once

#include <string>

#include "adapter/BusAdapter.h"

namespace vorn {

// "COM1 (/dev/ttyUSB0)"; a name that is its own device path alone.
std::string PortLabel(const PortAttempt& attempt);

// "COM1 (/dev/ttyS0): could not open: permission denied (...)", "COM2 (...): opened, no
// answer to the DTR pulse", "/dev/ttyUSB0: adapter found: VORN 2-Wire Sim 1.0".
std::string DescribeAttempt(const PortAttempt& attempt);

// One line for each port tried, then the serial devices the search of COM1..COM4 left out
// (kernel consoles, ttyS ports without a UART) and the ports an interrupted search did not
// reach; every line ends in a newline. What a dialog shows as the details of "not found".
std::string SearchReport(const CBusAdapter& bus);

// "no adapter found" and the report's lines indented below it, without a final newline: the
// whole answer to "why not", in one message.
std::string NoAdapterMessage(const CBusAdapter& bus);

// "COM1 (/dev/ttyUSB0) is in use by vorn-cli (process 4711)" for every port the search found held
// by another program (or "... by another program" where none is named), one line each without
// a final newline; "" when no port was busy.
std::string BusyPortsText(const CBusAdapter& bus);

// "held by vorn-cli (process 4711)" (or "held by another program") for the first port the
// search found held by another program; "" when none was. What an i2c-dev front end says for a
// bus whose board another program has.
std::string HeldByText(const CBusAdapter& bus);

// "warning: COM1 (/dev/ttyS0) is a kernel console ..." for every console the search opened
// (only a named one can be), one line each; "" when none.
std::string ConsoleWarning(const CBusAdapter& bus);

// "warning: COM1 (/dev/ttyUSB0): the stale lock ... could not be removed; the port is held
// without a lock" (or "the lock ... could not be made (Permission denied); ...") for the port
// kept, when that was so; "" otherwise.
std::string StaleLockWarning(const CBusAdapter& bus);

// "the serial device is gone (Input/output error)" when the exchange failed on the device
// itself rather than for want of a reply; "" otherwise.
std::string DeviceGoneText(const ExchangeRecord& exchange);

}  // namespace vorn
