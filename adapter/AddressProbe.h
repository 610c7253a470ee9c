// The probe of one bus address (start, address byte, stop) and the scan over every even address.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "adapter/BusAdapter.h"

namespace vorn {

// Every even address byte from 00 to FE: the read/write bit stays 0, so each probe is a write.
inline constexpr unsigned kFirstScanAddress = 0x00;
inline constexpr unsigned kLastScanAddress = 0xFE;
inline constexpr unsigned kScanAddressStep = 2;
inline constexpr int kScanProbeCount = 128;
// After this many probes in a row without a single byte back, the adapter has stopped answering
// altogether: the rest of the scan would only wait out its time-outs.
inline constexpr int kSilentProbesToGiveUp = 4;

// One probe and what each of its three exchanges returned.
struct AddressProbe {
    std::uint8_t address = 0;
    ExchangeRecord start;
    ExchangeRecord addressByte;
    ExchangeRecord stop;

    // A device acknowledged the address: the adapter reported success for the address byte.
    bool Acknowledged() const { return addressByte.succeeded; }
    // The address byte got its full reply, so whether a device is there is known. A start or
    // stop that failed does not change that.
    bool Answered() const { return addressByte.GotFullReply(); }
    // Not one byte came back for any of the three exchanges.
    bool Silent() const {
        return start.received == 0 && addressByte.received == 0 && stop.received == 0;
    }
};

// Start, the address byte, stop: the stop goes out whatever the address byte returned.
AddressProbe ProbeAddress(CBusAdapter& bus, std::uint8_t address);

// The scan's rule over the probes made so far: how many went unanswered, and whether the
// adapter has stopped answering, in which case the scan ends there.
class ScanWatch {
  public:
    void Add(const AddressProbe& probe);

    int Probed() const { return m_probed; }
    // Probes whose address byte got no full reply: nothing is known about those addresses.
    int Unanswered() const { return m_unanswered; }
    bool AdapterStopped() const { return m_silentInARow >= kSilentProbesToGiveUp; }

  private:
    int m_probed = 0;
    int m_unanswered = 0;
    int m_silentInARow = 0;
};

struct ScanResult {
    std::vector<AddressProbe> probes;  // in ascending address order, up to where the scan ended
    int unanswered = 0;                // probes whose address byte got no full reply
    bool adapterStopped = false;       // ended early: the adapter had stopped answering
    bool cancelled = false;            // ended early: the caller asked it to stop

    // The addresses that were acknowledged, in ascending order.
    std::vector<std::uint8_t> Found() const;
    // Every address was probed and every probe answered: the found list is the bus.
    bool Complete() const {
        return static_cast<int>(probes.size()) == kScanProbeCount && unanswered == 0;
    }
};

// Probes every even address from 00 to FE in ascending order. stopRequested, when given, is
// asked before each probe; the scan also ends once the adapter has stopped answering.
ScanResult ScanBus(CBusAdapter& bus, const std::function<bool()>& stopRequested = {});

}  // namespace vorn
