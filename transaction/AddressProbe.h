// The probe of one bus address (start, address byte, stop) and the scan over every even address.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "adapter/BusAdapter.h"

namespace vorn::transaction {

// Every even address byte from 00 to FE: the read/write bit stays 0, so each probe is a write.
inline constexpr unsigned kFirstScanAddress = 0x00;
inline constexpr unsigned kLastScanAddress = 0xFE;
inline constexpr unsigned kScanAddressStep = 2;
inline constexpr int kScanProbeCount = 128;
// After this many probes in a row whose address byte got not one byte back, the adapter has
// stopped answering (altogether, or to address bytes alone): the rest of the scan would only
// wait out its time-outs.
inline constexpr int kSilentProbesToGiveUp = 4;

// What one probe says about its address.
enum class ProbeOutcome : std::uint8_t {
    Present,        // start, stop understood; the address byte acknowledged
    Absent,         // start, stop understood; the address byte answered but not acknowledged
    NoReply,        // one of the three exchanges went without its full reply
    NotUnderstood,  // the start or the stop was answered with something else than its success
};

// One probe and what each of its three exchanges returned.
struct AddressProbe {
    std::uint8_t address = 0;
    ExchangeRecord start;
    ExchangeRecord addressByte;
    ExchangeRecord stop;

    // The adapter reported success for the address byte. Whether that means a device is there
    // is Outcome()'s to say: an adapter that answers nonsense to the start may do so here too.
    bool Acknowledged() const { return addressByte.succeeded; }
    // The address byte got its full reply.
    bool Answered() const { return addressByte.GotFullReply(); }
    // Not one byte came back for any of the three exchanges.
    bool Silent() const {
        return start.received == 0 && addressByte.received == 0 && stop.received == 0;
    }
    // A start or stop that failed leaves the address unknown: the address byte's reply counts
    // only between a start and a stop that the adapter confirmed.
    ProbeOutcome Outcome() const;
};

// Start, the address byte, stop: the stop goes out whatever the address byte returned.
AddressProbe ProbeAddress(CBusAdapter& bus, std::uint8_t address);

// The scan's rule over the probes made so far: how many went unanswered or were not understood,
// and whether the scan ends here: the adapter has stopped answering, or the device is gone.
class ScanWatch {
  public:
    void Add(const AddressProbe& probe);

    int Probed() const { return m_probed; }
    // Probes with an exchange that got no full reply: nothing is known about those addresses.
    int Unanswered() const { return m_unanswered; }
    // Probes whose start or stop got a reply that is not its success code.
    int NotUnderstood() const { return m_notUnderstood; }
    bool AdapterStopped() const { return m_silentInARow >= kSilentProbesToGiveUp; }
    // An exchange failed on the serial device itself (unplugged): nothing further can answer.
    bool DeviceGone() const { return m_deviceGone; }
    bool MustEnd() const { return AdapterStopped() || DeviceGone(); }

  private:
    int m_probed = 0;
    int m_unanswered = 0;
    int m_notUnderstood = 0;
    int m_silentInARow = 0;
    bool m_deviceGone = false;
};

struct ScanResult {
    std::vector<AddressProbe> probes;  // in ascending address order, up to where the scan ended
    int unanswered = 0;                // probes with an exchange that got no full reply
    int notUnderstood = 0;             // probes whose start or stop got a wrong reply
    bool adapterStopped = false;       // ended early: the adapter had stopped answering
    bool deviceGone = false;           // ended early: the serial device is gone
    bool cancelled = false;            // ended early: the caller asked it to stop

    // The addresses found present, in ascending order.
    std::vector<std::uint8_t> Found() const;
    // Every address was probed and every probe understood: the found list is the bus.
    bool Complete() const {
        return static_cast<int>(probes.size()) == kScanProbeCount && unanswered == 0 &&
               notUnderstood == 0;
    }
};

// What the caller hears of a running scan; both may be left empty.
struct ScanHooks {
    // Asked before each probe; true ends the scan there.
    std::function<bool()> stopRequested;
    // Told the address byte of each probe before it is made.
    std::function<void(std::uint8_t)> reached;
};

// Probes every even address from 00 to FE in ascending order, until the hooks stop it, the
// adapter has stopped answering or the device is gone.
ScanResult ScanBus(CBusAdapter& bus, const ScanHooks& hooks = {});

}  // namespace vorn::transaction
