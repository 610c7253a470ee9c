// The Adapter's failures, and every failure raised as OSError with its errno.
#pragma once

#include <string>

#include "adapter/BusAdapter.h"

namespace vorn::python {

// What went wrong on the bus, kept while the GIL is released and raised once it is back.
struct BusFailure {
    int errnum = 0;    // EREMOTEIO not acknowledged, ETIMEDOUT no reply, EIO anything else
    std::string what;  // "address 0x51 (write, byte 0xa2): not acknowledged (status 0xe1)"
};

// A failed single operation. wasWrite: a byte the master wrote, for which a full reply with a
// wrong status is the device's NACK; for every other command it is a fault.
BusFailure FailureOf(const ExchangeRecord& exchange, bool wasWrite);

// OSError(errnum, "<strerror>: <detail>"), which Python turns into its subclass for errnum
// (TimeoutError for ETIMEDOUT).
[[noreturn]] void ThrowOsError(int errnum, const std::string& detail);
[[noreturn]] inline void Throw(const BusFailure& failure) {
    ThrowOsError(failure.errnum, failure.what);
}

}  // namespace vorn::python
