// The scan of a range of 7-bit addresses, each probed with its write address or its read
// address, as i2cdetect probes a bus.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "adapter/BusAdapter.h"
#include "transaction/AddressProbe.h"
#include "transaction/ReleaseState.h"

namespace vorn::transaction {

// How often one of a probe's exchanges failed, and the first failure.
struct ProbeFailures {
    int count = 0;
    ExchangeRecord first;
};

struct RangeScanResult {
    // From the first address on, in ascending order, up to where the scan ended; each probe's
    // address is its address byte (the 7-bit address and the read bit).
    std::vector<AddressProbe> probes;
    ScanWatch watch;
    ProbeFailures startFailures;
    ProbeFailures stopFailures;
    ProbeFailures readFailures;  // the byte read after an acknowledged read address
    // The first address not probed: the adapter had stopped answering.
    std::optional<unsigned> stoppedAt;
    // The scan ended at once, before the next probe (nothing more goes out, not even the stop
    // owed to a start sent ahead): at this end request, or on the vanished serial device.
    int signal = 0;
    bool deviceGone = false;
};

struct RangeScanRequest {
    unsigned first = 0;  // 7-bit addresses
    unsigned last = 0;
    // Whether the address is probed with its read address and one byte read with NACK where a
    // device acknowledged (else start, the write address, stop).
    std::function<bool(unsigned address)> readAt;
    // Asked before each probe; a signal (not 0) ends the scan there.
    std::function<int()> pendingSignal;
    // Told of every exchange as it is judged.
    ExchangeObserver observer;
};

// Probes first..last in ascending order until the adapter has stopped answering, the serial
// device is gone or a signal comes. A start that finds the bus held by a device left sending is
// met with a bus reset, once in the scan, and the probe is made again. With the adapter's window
// open each probe's stop and the next probe's start go out together, ahead of their replies.
RangeScanResult ScanRange(CBusAdapter& bus, const RangeScanRequest& request);

}  // namespace vorn::transaction
