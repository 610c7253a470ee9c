// Bus failures raised as the Linux I2C drivers report them through smbus2: OSError with an errno.
#pragma once

#include <string>

#include "adapter/BusAdapter.h"
#include "transaction/StepFailure.h"

namespace vorn::python {

// What went wrong on the bus, kept while the GIL is released and raised once it is back.
struct BusFailure {
    int errnum = 0;    // EREMOTEIO not acknowledged, ETIMEDOUT no reply, EIO anything else
    std::string what;  // "address byte 0xa2: not acknowledged (status 0xe1)"
};

// A failed step of a transaction; where, when given, goes before the step ("message 2").
BusFailure FailureOf(const transaction::StepFailure& failure, const std::string& where = {});
// A failed single operation. wasWrite: a byte the master wrote, for which a full reply with a
// wrong status is the device's NACK; for every other command it is a fault.
BusFailure FailureOf(const ExchangeRecord& exchange, bool wasWrite);

// A search or an open that found no board: the errno of the one port asked for that did not open
// (ENOENT missing, EACCES forbidden, EBUSY held elsewhere, ...), EBUSY or EACCES when a port of the
// search was so, else ENODEV; the words name every port tried.
BusFailure FailureOfSearch(const CBusAdapter& adapter);

// OSError(errnum, "<strerror>: <detail>"), which Python turns into its subclass for errnum
// (TimeoutError for ETIMEDOUT).
[[noreturn]] void ThrowOsError(int errnum, const std::string& detail);
[[noreturn]] inline void Throw(const BusFailure& failure) {
    ThrowOsError(failure.errnum, failure.what);
}

}  // namespace vorn::python
