// SMBus's read byte data with commands in flight: only the address bytes are waited for.
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "transaction/BusTransaction.h"

namespace vorn::transaction {
namespace {

constexpr QueuedCommand kStartCommand{protocol::kCmdStart, protocol::kNoArgument};
constexpr QueuedCommand kStopCommand{protocol::kCmdStop, protocol::kNoArgument};
constexpr QueuedCommand kLastReadCommand{protocol::kCmdRead, protocol::kNack};
constexpr Step kReadStep{.kind = StepKind::Read, .index = 0, .count = 1};

QueuedCommand WriteCommand(std::uint8_t byte) {
    return {protocol::kCmdWrite, byte};
}

Step AddressStep(const DeviceAddress& device, bool read) {
    return {.kind = StepKind::AddressByte,
            .byte = AddressByte7(device.value, read),
            .device = device.value};
}

}  // namespace

bool BusTransaction::EndAsked() const {
    return m_wasInterrupted || m_endDeferred || (m_interrupted && m_interrupted() > 0);
}

void BusTransaction::Observe(std::span<const ExchangeRecord> records) const {
    if (m_observer) {
        for (const ExchangeRecord& record : records) {
            m_observer(record);
        }
    }
}

bool BusTransaction::ReadByteDataSteps(const DeviceAddress& device, std::uint8_t reg,
                                       std::uint8_t& byte) {
    return Start() && Address(device, false) && ReadByteDataFromRegister(device, reg, byte);
}

bool BusTransaction::ReadByteDataFromRegister(const DeviceAddress& device, std::uint8_t reg,
                                              std::uint8_t& byte) {
    return Write(reg, {.kind = StepKind::Register}) && Start() && Address(device, true) &&
           ReadByteDataFromRead(byte);
}

bool BusTransaction::ReadByteDataFromRead(std::uint8_t& byte) {
    return Read(byte, true, kReadStep) && Stop();
}

BusTransaction::Opening BusTransaction::JudgeOpening(const DeviceAddress& device,
                                                     std::span<const ExchangeRecord> records) {
    Observe(records);
    m_tenBitAddressed.reset();
    if (records.size() < 2) {
        // The start may have reached the bus: a stop is owed.
        m_release.Started();
        return Opening::Lost;
    }
    if (StartFoundBusHeld(records[0])) {
        // No start was made on the held line, and the address byte behind it, clocked without
        // one, addressed no device: nothing of this transaction is on the bus to be stopped.
        return Opening::Held;
    }
    // Even a start that failed may have reached the bus: from here on a stop is owed.
    m_release.Started();
    if (!records[0].succeeded) {
        FailAt({.kind = StepKind::Start}, false, records[0]);
        return Opening::Failed;
    }
    m_release.Wrote();
    m_release.Addressed(false, records[1].succeeded);
    if (!records[1].succeeded) {
        FailAt(AddressStep(device, false), true, records[1]);
        return Opening::Failed;
    }
    return Opening::Addressed;
}

bool BusTransaction::CloseOpening(OpenedAhead& ahead) {
    if (!std::exchange(ahead.sent, false)) {
        return true;
    }
    JudgeOpening(ahead.device, std::exchange(ahead.records, {}));
    return Release();
}

bool BusTransaction::ReadAndStopAhead(const DeviceAddress& device, std::uint8_t reg,
                                      std::uint8_t& byte, OpenedAhead& ahead, bool openNext) {
    m_release.Reading();
    std::vector<QueuedCommand> commands{kLastReadCommand, kStopCommand};
    if (openNext) {
        commands.push_back(kStartCommand);
        commands.push_back(WriteCommand(AddressByte7(device.value, false)));
    }
    std::vector<ExchangeRecord> records = m_bus.RunAhead(commands);
    const std::size_t own = std::min<std::size_t>(2, records.size());
    if (openNext) {
        // The next transaction judges these as its own.
        ahead.sent = true;
        ahead.device = device;
        ahead.records.assign(records.begin() + static_cast<std::ptrdiff_t>(own), records.end());
    }
    records.resize(own);
    Observe(records);
    if (records.empty()) {
        // Whether the read went out is unknown, and the device may still be sending: the
        // release reads one byte first, and the read is made again whole.
        Release();
        return ReadByteDataSteps(device, reg, byte);
    }
    m_release.Read(false);
    byte = records[0].reply[0];
    if (!records[0].succeeded) {
        FailAt(kReadStep, false, records[0]);
        if (records.size() > 1) {
            // The stop behind the read was its release.
            m_release.Stopped();
        }
        return false;
    }
    if (records.size() < 2) {
        return Stop();
    }
    m_release.Stopped();
    return records[1].succeeded || FailAt({.kind = StepKind::Stop}, false, records[1]);
}

bool BusTransaction::ReadByteData(const DeviceAddress& device, std::uint8_t reg,
                                  std::uint8_t& byte, OpenedAhead& ahead, bool openNext) {
    if (ahead.sent && (ahead.device != device || m_release.OwesStop())) {
        CloseOpening(ahead);
    }
    const bool opened = std::exchange(ahead.sent, false);
    std::vector<ExchangeRecord> opening = std::exchange(ahead.records, {});
    if (!opened) {
        if (!m_bus.Windowed() || device.tenBit || m_release.OwesStop()) {
            return ReadByteDataSteps(device, reg, byte);
        }
        if (CheckInterrupt()) {
            return false;
        }
        const std::array commands{kStartCommand, WriteCommand(AddressByte7(device.value, false))};
        opening = m_bus.RunAhead(commands);
    }
    const Opening judged = JudgeOpening(device, opening);
    // A signal that came after the opening went out ends the transaction before its register,
    // as it would before the start; the release stops what was opened, and a start that found
    // the bus held opened nothing.
    if (opened && CheckInterrupt()) {
        return false;
    }
    switch (judged) {
        case Opening::Failed:
            return false;
        case Opening::Lost:
            // The adapter is in lockstep now: the read made again whole, one step at a time.
            Release();
            return ReadByteDataSteps(device, reg, byte);
        case Opening::Held:
            // The write address behind the start is judged and forgotten: the bus reset, and the
            // read made again from its start, which owes its stop as a start one step at a
            // time does.
            m_release.Started();
            return StartAfterHeld(StepKind::Start) && Address(device, false) &&
                   ReadByteDataFromRegister(device, reg, byte);
        case Opening::Addressed:
            break;
    }
    // An end request lets the register byte out (a write message under way) and ends there.
    if (EndAsked() || !m_bus.Windowed()) {
        return ReadByteDataFromRegister(device, reg, byte);
    }
    const std::array middle{WriteCommand(reg), kStartCommand,
                            WriteCommand(AddressByte7(device.value, true))};
    const std::vector<ExchangeRecord> records = m_bus.RunAhead(middle);
    Observe(records);
    m_release.Wrote();
    if (!records.empty() && !records[0].succeeded) {
        FailAt({.kind = StepKind::Register, .byte = reg}, true, records[0]);
        // The repeated start and the read address went out behind it: a device that
        // acknowledged its read address is sending, and the release reads one byte first.
        if (records.size() > 1) {
            m_release.Started();
        }
        if (records.size() > 2) {
            m_release.Wrote();
            m_release.Addressed(true, records[2].succeeded);
        }
        return false;
    }
    if (records.size() < middle.size()) {
        // What became of the bytes without a reply is unknown: a stop alone, no read that a
        // device still taking a write message would store; a device left sending holds the bus
        // until the next start resets it.
        Release();
        return ReadByteDataSteps(device, reg, byte);
    }
    m_release.Started();
    if (!records[1].succeeded) {
        if (StartFoundBusHeld(records[1])) {
            return StartAfterHeld(StepKind::RepeatedStart) && Address(device, true) &&
                   ReadByteDataFromRead(byte);
        }
        FailAt({.kind = StepKind::RepeatedStart}, false, records[1]);
        m_release.Wrote();
        m_release.Addressed(true, records[2].succeeded);
        return false;
    }
    m_release.Wrote();
    m_release.Addressed(true, records[2].succeeded);
    if (!records[2].succeeded) {
        FailAt(AddressStep(device, true), true, records[2]);
        return false;
    }
    if (EndAsked() || !m_bus.Windowed()) {
        return ReadByteDataFromRead(byte);
    }
    return ReadAndStopAhead(device, reg, byte, ahead, openNext);
}

}  // namespace vorn::transaction
