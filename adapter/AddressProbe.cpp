// Probing addresses and the scan's rule for an adapter that does not answer.
#include "adapter/AddressProbe.h"

namespace vorn {

AddressProbe ProbeAddress(CBusAdapter& bus, std::uint8_t address) {
    AddressProbe probe;
    probe.address = address;
    bus.SendStart();
    probe.start = bus.LastExchange();
    bus.WriteByte(address);
    probe.addressByte = bus.LastExchange();
    bus.SendStop();
    probe.stop = bus.LastExchange();
    return probe;
}

void ScanWatch::Add(const AddressProbe& probe) {
    ++m_probed;
    if (!probe.Answered()) {
        ++m_unanswered;
    }
    m_silentInARow = probe.Silent() ? m_silentInARow + 1 : 0;
}

std::vector<std::uint8_t> ScanResult::Found() const {
    std::vector<std::uint8_t> found;
    for (const AddressProbe& probe : probes) {
        if (probe.Acknowledged()) {
            found.push_back(probe.address);
        }
    }
    return found;
}

ScanResult ScanBus(CBusAdapter& bus, const std::function<bool()>& stopRequested) {
    ScanResult result;
    ScanWatch watch;
    for (unsigned address = kFirstScanAddress; address <= kLastScanAddress;
         address += kScanAddressStep) {
        if (stopRequested && stopRequested()) {
            result.cancelled = true;
            break;
        }
        result.probes.push_back(ProbeAddress(bus, static_cast<std::uint8_t>(address)));
        watch.Add(result.probes.back());
        if (watch.AdapterStopped()) {
            result.adapterStopped = true;
            break;
        }
    }
    result.unanswered = watch.Unanswered();
    return result;
}

}  // namespace vorn
