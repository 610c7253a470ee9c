// Start, address phase, data, stop, each judged and recorded for the front end's message.
#include "transaction/BusTransaction.h"

#include <algorithm>
#include <vector>

namespace vorn::transaction {

bool BusTransaction::CheckInterrupt(bool inWriteMessage) {
    if (m_wasInterrupted) {
        return true;
    }
    int asked = m_interrupted ? m_interrupted() : 0;
    if (m_endDeferred) {
        asked = std::max(asked, 1);
    }
    if (asked <= 0) {
        return false;
    }
    if (inWriteMessage && asked < kEndNow) {
        // A stop now would make the device store the part of the message already sent.
        m_endDeferred = true;
        return false;
    }
    m_wasInterrupted = true;
    return true;
}

bool BusTransaction::Observed(bool ok) {
    if (m_observer) {
        m_observer(m_bus.LastExchange());
    }
    return ok;
}

bool BusTransaction::Fail(const Step& step, bool wasWrite) {
    return FailAt(step, wasWrite, m_bus.LastExchange());
}

bool BusTransaction::FailAt(const Step& step, bool wasWrite, const ExchangeRecord& exchange) {
    m_failure.step = step;
    m_failure.exchange = exchange;
    // For a byte the master wrote, a complete reply with a bad status means no acknowledge.
    m_failure.refused = wasWrite && GotCompleteReply(m_failure.exchange);
    return false;
}

bool BusTransaction::Start() {
    if (CheckInterrupt()) {
        return false;
    }
    const StepKind kind = m_release.OwesStop() ? StepKind::RepeatedStart : StepKind::Start;
    // Even a start that failed may have reached the bus: from here on a stop is owed.
    m_release.Started();
    if (Observed(m_bus.SendStart())) {
        return true;
    }
    if (!StartFoundBusHeld(m_bus.LastExchange())) {
        return Fail({.kind = kind}, false);
    }
    return StartAfterHeld(kind);
}

bool BusTransaction::StartAfterHeld(StepKind kind) {
    // A device left sending holds the data line low; the reset clocks it free. Whatever was
    // addressed is forgotten, so this start begins anew.
    m_tenBitAddressed.reset();
    const bool reset = Observed(m_bus.ResetBus());
    if (reset && Observed(m_bus.SendStart())) {
        return true;
    }
    Fail({.kind = kind}, false);
    m_failure.held =
        m_failure.exchange.sysError == 0 && (!reset || StartFoundBusHeld(m_failure.exchange));
    return false;
}

bool BusTransaction::Address(const DeviceAddress& device, bool read) {
    const bool addressed = AddressPhase(device, read);
    m_release.Addressed(read, addressed);
    return addressed;
}

bool BusTransaction::AddressPhase(const DeviceAddress& device, bool read) {
    if (!device.tenBit) {
        m_tenBitAddressed.reset();
        return Write(AddressByte7(device.value, read),
                     {.kind = StepKind::AddressByte, .device = device.value});
    }
    constexpr StepKind kTenBit = StepKind::TenBitAddressByte;
    if (!read || m_tenBitAddressed != device.value) {
        m_tenBitAddressed.reset();
        if (!Write(TenBitFirstByte(device.value, false),
                   {.kind = kTenBit, .index = 0, .count = 2, .device = device.value}) ||
            !Write(TenBitLowByte(device.value),
                   {.kind = kTenBit, .index = 1, .count = 2, .device = device.value})) {
            return false;
        }
        m_tenBitAddressed = device.value;
        if (!read) {
            return true;
        }
        if (!Start()) {
            return false;
        }
    }
    return Write(TenBitFirstByte(device.value, true), {.kind = kTenBit, .device = device.value});
}

bool BusTransaction::Write(std::uint8_t byte, Step step) {
    step.byte = byte;
    if (CheckInterrupt(m_release.InWriteMessage())) {
        if (m_release.InWriteMessage()) {
            m_cutShort = step;
            m_release.CutShort();
        }
        return false;
    }
    m_release.Wrote();
    const bool ok = Observed(m_bus.WriteByte(byte));
    if (ok && step.kind == StepKind::AddressByte) {
        // An address byte written by itself (a message with its direction bit inverted).
        m_release.AddressByteWritten(byte);
    }
    return ok || Fail(step, true);
}

bool BusTransaction::Read(std::uint8_t& byte, bool last, const Step& step) {
    m_release.Reading();
    if (CheckInterrupt()) {
        return false;
    }
    m_release.Read(!last);
    return Observed(m_bus.ReadByte(byte, last ? protocol::kNack : protocol::kAck)) ||
           Fail(step, false);
}

BusTransaction::RunOutcome BusTransaction::ReadRun(std::span<std::uint8_t> bytes, bool nackLast,
                                                   Step step) {
    m_release.Reading();
    // Few enough at a time that an end request is heard within a moment.
    constexpr std::size_t kReadsPerRun = 256;
    for (std::size_t at = 0; at < bytes.size();) {
        if (!m_bus.Windowed()) {
            const bool last = at + 1 == bytes.size() && nackLast;
            Step one = step;
            one.index = step.index + at;
            if (!Read(bytes[at], last, one)) {
                return RunOutcome::Failed;
            }
            ++at;
            continue;
        }
        if (CheckInterrupt()) {
            return RunOutcome::Failed;
        }
        const std::size_t count = std::min(kReadsPerRun, bytes.size() - at);
        std::vector<QueuedCommand> reads(count, {protocol::kCmdRead, protocol::kAck});
        if (at + count == bytes.size() && nackLast) {
            reads.back().argument = protocol::kNack;
        }
        // Reads went out acknowledged: until a NACK is judged, the device may be sending.
        m_release.Read(true);
        const std::vector<ExchangeRecord> records = m_bus.RunAhead(reads);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (m_observer) {
                m_observer(records[i]);
            }
            if (!records[i].succeeded) {
                m_failure.step = step;
                m_failure.step.index = step.index + at + i;
                m_failure.exchange = records[i];
                m_failure.refused = false;
                m_failure.held = false;
                return RunOutcome::Failed;
            }
            bytes[at + i] = records[i].reply[0];
        }
        if (records.size() < reads.size()) {
            return RunOutcome::FellBack;
        }
        at += count;
        m_release.Read(reads.back().argument == protocol::kAck);
    }
    return RunOutcome::Done;
}

bool BusTransaction::Stop() {
    // The stop after a write message is that message's own end: a first request lets it out.
    if (CheckInterrupt(m_release.InWriteMessage())) {
        return false;
    }
    m_release.Stopped();
    m_tenBitAddressed.reset();
    const bool ok = Observed(m_bus.SendStop()) || Fail({.kind = StepKind::Stop}, false);
    m_wasInterrupted = m_wasInterrupted || m_endDeferred;
    return ok;
}

bool BusTransaction::Release() {
    if (m_release.OwesStop()) {
        m_tenBitAddressed.reset();
    }
    return m_release.Release(m_bus, m_observer);
}

}  // namespace vorn::transaction
