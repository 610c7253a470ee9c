// Probing addresses and the scan's rule for an adapter that does not answer, or answers nonsense.
#include "adapter/AddressProbe.h"

namespace vorn {
namespace {

// Takes a full, non-stale reply that did not carry the success code. A silent or cut-off exchange
// is not a wrong answer, since GotFullReply() is false for it.
bool AnsweredWrongly(const ExchangeRecord& exchange) {
    return exchange.GotFullReply() && !exchange.succeeded;
}

bool Confirmed(const ExchangeRecord& exchange) {
    return exchange.GotFullReply() && exchange.succeeded;
}

}  // namespace

ProbeOutcome AddressProbe::Outcome() const {
    // An echo, a wrong status or one code for everything: the address byte's "success" is no
    // more to be believed than the start's.
    if (AnsweredWrongly(start) || AnsweredWrongly(stop)) {
        // A wrong answer outranks a missing one: a start echoed as A0 followed by a silent stop
        // gives NotUnderstood, not NoReply.
        return ProbeOutcome::NotUnderstood;
    }
    // With wrong answers ruled out above, an unconfirmed start or stop here is one whose full
    // reply never came.
    if (!Confirmed(start) || !Confirmed(stop) || !Answered()) {
        return ProbeOutcome::NoReply;
    }
    return Acknowledged() ? ProbeOutcome::Present : ProbeOutcome::Absent;
}

AddressProbe ProbeAddress(CBusAdapter& bus, std::uint8_t address) {
    AddressProbe probe;
    probe.address = address;
    bus.SendStart();
    // Copied at once, because LastExchange() refers to the one record that the next command
    // overwrites.
    probe.start = bus.LastExchange();
    bus.WriteByte(address);
    probe.addressByte = bus.LastExchange();
    bus.SendStop();
    probe.stop = bus.LastExchange();
    return probe;
}

void ScanWatch::Add(const AddressProbe& probe) {
    ++m_probed;
    switch (probe.Outcome()) {
        case ProbeOutcome::NoReply:
            ++m_unanswered;
            break;
        case ProbeOutcome::NotUnderstood:
            ++m_notUnderstood;
            break;
        case ProbeOutcome::Present:
        case ProbeOutcome::Absent:
            break;
    }
    // Only the address byte counts, so an adapter that still answers starts and stops can end the
    // scan too. A single byte back, even a wrong one, sets the run to 0.
    m_silentInARow = probe.addressByte.received == 0 ? m_silentInARow + 1 : 0;
    for (const ExchangeRecord* exchange : {&probe.start, &probe.addressByte, &probe.stop}) {
        m_deviceGone = m_deviceGone || exchange->sysError != 0;
    }
}

std::vector<std::uint8_t> ScanResult::Found() const {
    std::vector<std::uint8_t> found;
    for (const AddressProbe& probe : probes) {
        if (probe.Outcome() == ProbeOutcome::Present) {
            found.push_back(probe.address);
        }
    }
    return found;
}

ScanResult ScanBus(CBusAdapter& bus, const ScanHooks& hooks) {
    ScanResult result;
    ScanWatch watch;
    // The counter is wider than a byte: after FE it becomes 100h and the loop ends, where a
    // uint8_t would wrap to 00 and go on forever.
    for (unsigned address = kFirstScanAddress; address <= kLastScanAddress;
         address += kScanAddressStep) {
        // Asked before the address is announced, so reached never hears of an address that is then
        // not probed.
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.cancelled = true;
            break;
        }
        const auto byte = static_cast<std::uint8_t>(address);
        if (hooks.reached) {
            hooks.reached(byte);
        }
        // Stored before the end test, so the probe that ends the scan is in the result and in the
        // counts.
        result.probes.push_back(ProbeAddress(bus, byte));
        watch.Add(result.probes.back());
        if (watch.MustEnd()) {
            break;
        }
    }
    result.unanswered = watch.Unanswered();
    result.notUnderstood = watch.NotUnderstood();
    result.adapterStopped = watch.AdapterStopped();
    result.deviceGone = watch.DeviceGone();
    return result;
}

}  // namespace vorn
