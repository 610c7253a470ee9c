// Probing addresses and the scan's rule for an adapter that does not answer, or answers nonsense.
#include "transaction/AddressProbe.h"

#include <algorithm>
#include <span>

namespace vorn::transaction {
namespace {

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
        return ProbeOutcome::NotUnderstood;
    }
    if (!Confirmed(start) || !Confirmed(stop) || !Answered()) {
        return ProbeOutcome::NoReply;
    }
    return Acknowledged() ? ProbeOutcome::Present : ProbeOutcome::Absent;
}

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

namespace {

constexpr std::size_t kProbesPerGroup = 16;

// The probes of a windowed scan, a few at a time: nothing in a probe depends on a reply (the stop
// goes out whatever the address byte returned), so their commands fill the window. The hooks are
// asked for each probe before its commands go out. False when the window fell back: the probes
// of the group without all three records are left to lockstep.
bool ProbeGroup(CBusAdapter& bus, std::span<const std::uint8_t> addresses,
                std::vector<AddressProbe>& probes) {
    std::vector<QueuedCommand> commands;
    for (const std::uint8_t address : addresses) {
        commands.push_back({protocol::kCmdStart, protocol::kNoArgument});
        commands.push_back({protocol::kCmdWrite, address});
        commands.push_back({protocol::kCmdStop, protocol::kNoArgument});
    }
    const std::vector<ExchangeRecord> records = bus.RunAhead(commands);
    for (std::size_t i = 0; i + 3 <= records.size(); i += 3) {
        AddressProbe& probe = probes.emplace_back();
        probe.address = addresses[i / 3];
        probe.start = records[i];
        probe.addressByte = records[i + 1];
        probe.stop = records[i + 2];
    }
    return records.size() == commands.size();
}

}  // namespace

ScanResult ScanBus(CBusAdapter& bus, const ScanHooks& hooks) {
    ScanResult result;
    ScanWatch watch;
    std::vector<std::uint8_t> group;  // windowed: probes whose hooks were asked, not yet made
    // Makes the probes of the group; true when the scan must end.
    const auto flush = [&] {
        const std::size_t before = result.probes.size();
        const bool whole = ProbeGroup(bus, group, result.probes);
        bool ended = false;
        for (std::size_t i = before; i < result.probes.size() && !ended; ++i) {
            watch.Add(result.probes[i]);
            ended = watch.MustEnd();
        }
        // After a fall-back, lockstep from the first probe without its records.
        for (std::size_t i = result.probes.size() - before; !whole && i < group.size() && !ended;
             ++i) {
            result.probes.push_back(ProbeAddress(bus, group[i]));
            watch.Add(result.probes.back());
            ended = watch.MustEnd();
        }
        group.clear();
        return ended;
    };
    for (unsigned address = kFirstScanAddress; address <= kLastScanAddress;
         address += kScanAddressStep) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.cancelled = true;
            break;
        }
        const auto byte = static_cast<std::uint8_t>(address);
        if (hooks.reached) {
            hooks.reached(byte);
        }
        if (bus.Windowed() || !group.empty()) {
            // The window empties at the end of each group: groups of several windows' worth,
            // the hooks still asked within a few milliseconds of each probe.
            group.push_back(byte);
            const auto perGroup =
                std::max<std::size_t>(kProbesPerGroup, static_cast<std::size_t>(bus.Window()));
            if (group.size() < perGroup && address + kScanAddressStep <= kLastScanAddress) {
                continue;
            }
            if (flush()) {
                break;
            }
            continue;
        }
        result.probes.push_back(ProbeAddress(bus, byte));
        watch.Add(result.probes.back());
        if (watch.MustEnd()) {
            break;
        }
    }
    if (!group.empty()) {
        flush();  // the probes the hooks were asked for before a cancel
    }
    result.unanswered = watch.Unanswered();
    result.notUnderstood = watch.NotUnderstood();
    result.adapterStopped = watch.AdapterStopped();
    result.deviceGone = watch.DeviceGone();
    return result;
}

}  // namespace vorn::transaction
