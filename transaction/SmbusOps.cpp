// SMBus block counts and PEC on top of the transaction's start, address, write, read and stop.
#include "transaction/SmbusOps.h"

namespace vorn::transaction {
namespace {

constexpr std::uint8_t kPecPolynomial = 0x07;  // x^8 + x^2 + x + 1, the top bit implied
constexpr std::uint8_t kTopBit = 0x80;

// Works the byte through from its highest bit: a set top bit is shifted out by the cast and the
// polynomial is folded in for it. From crc 0, byte 0x01 moves up to 0x80 in seven rounds, and the
// eighth turns that into 0x07.
std::uint8_t PecByte(std::uint8_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint8_t>((crc & kTopBit) != 0 ? (crc << 1) ^ kPecPolynomial
                                                             : crc << 1);
    }
    return crc;
}

bool Read(BusTransaction& bus, std::uint8_t& byte, bool last, std::size_t index,
          std::size_t count) {
    return bus.Read(byte, last, {.kind = StepKind::Read, .index = index, .count = count});
}

}  // namespace

std::uint8_t Pec(std::span<const std::uint8_t> bytes, std::uint8_t crc) {
    for (std::uint8_t byte : bytes) {
        crc = PecByte(crc, byte);
    }
    return crc;
}

std::uint8_t MessagePec(std::uint8_t addressByte, std::span<const std::uint8_t> bytes,
                        std::uint8_t crc) {
    // The address byte goes in ahead of the data. Passing an earlier message's result as crc makes
    // one PEC run across a repeated start.
    return Pec(bytes, PecByte(crc, addressByte));
}

std::vector<std::uint8_t> SmbusWriteBytes(std::optional<std::uint8_t> command,
                                          std::span<const std::uint8_t> data, bool block) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(data.size() + 2);
    if (command) {
        bytes.push_back(*command);
    }
    if (block) {
        // The count covers the data alone, neither the command nor itself: command 0x10 with the
        // block aa bb gives 10 02 aa bb.
        bytes.push_back(static_cast<std::uint8_t>(data.size()));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

bool LetGoAfterBadCount(BusTransaction& bus, const Step& step) {
    std::uint8_t ignored = 0;
    // A failed read skips the stop, which is then still owed and left to the caller's release.
    return bus.Read(ignored, true, step) && bus.Stop();
}

bool ReadSmbus(BusTransaction& bus, const DeviceAddress& device,
               std::optional<std::uint8_t> command, std::size_t count, SmbusShape shape,
               std::vector<std::uint8_t>& bytes, SmbusCheck& check) {
    // Both results are reset before the first step, so that an early failure doesn't leave values
    // from a previous call.
    bytes.clear();
    check = {};
    std::uint8_t pec = 0;  // over what went on the wire before the read's address
    if (command) {
        if (!bus.Start() || !bus.Address(device, false) ||
            !bus.Write(*command, {.kind = StepKind::Register})) {
            return false;
        }
        if (shape.pec) {
            // The write half of the sum: the address with its write bit, then the command. Without
            // a stop in between it carries on into the PEC checked after the read.
            pec = MessagePec(AddressByte7(device.value, false), {&*command, 1});
        }
        if (shape.stopBetween) {
            if (shape.pec && !bus.Write(pec, {.kind = StepKind::Data})) {
                return false;
            }
            if (!bus.Stop()) {
                return false;
            }
            // The command's transaction ended with its own PEC and stop, so the read's sum starts
            // again from 0.
            pec = 0;
        }
    }
    if (!bus.Start() || !bus.Address(device, true)) {
        return false;
    }
    std::vector<std::uint8_t> received;  // every byte read but the PEC: what the PEC covers
    if (shape.block) {
        std::uint8_t length = 0;
        // Acknowledged: at least one byte follows a good count.
        if (!Read(bus, length, false, 0, 1)) {
            return false;
        }
        if (!ValidBlockCount(length)) {
            if (!LetGoAfterBadCount(bus, {.kind = StepKind::Read, .index = 0, .count = 1})) {
                return false;
            }
            // Set only once the byte was read and the stop sent. A failure on the way leaves check
            // at None, which tells the caller to look at bus.Failure() instead.
            check = {.kind = SmbusCheck::Kind::BlockCount, .got = length};
            return false;
        }
        // The PEC covers the count byte too, though the caller doesn't get it in bytes.
        received.push_back(length);
        count = length;
    }
    // The PEC is read as one more byte, which moves the NACK onto it: a block of 3 with PEC takes
    // 4 reads, the three data bytes acknowledged and the PEC not.
    const std::size_t reads = count + (shape.pec ? 1 : 0);
    // A plain register read can run ahead: the register is written again when it is done over.
    if (command && !shape.block && !shape.pec && bus.Windowed()) {
        bytes.assign(count, 0);
        switch (bus.ReadRun(bytes, true, {.kind = StepKind::Read, .index = 0, .count = count})) {
            case BusTransaction::RunOutcome::Done:
                return bus.Stop();
            case BusTransaction::RunOutcome::Failed:
                // The bytes before the failing read, as a read step by step leaves them.
                bytes.resize(bus.WasInterrupted() ? 0 : bus.Failure().step.index);
                return false;
            case BusTransaction::RunOutcome::FellBack:
                // Ends the read left open before everything is done again from the first start.
                // The adapter is in lockstep after falling back, so the second pass takes the loop
                // below.
                bus.Release();
                return ReadSmbus(bus, device, command, count, shape, bytes, check);
        }
    }
    for (std::size_t i = 0; i < reads; ++i) {
        std::uint8_t byte = 0;
        if (!Read(bus, byte, i + 1 == reads, i, reads)) {
            return false;
        }
        if (i < count) {
            bytes.push_back(byte);
            if (shape.pec) {
                received.push_back(byte);
            }
            continue;
        }
        // Reached only in the round after the last data byte, when received is complete: the count
        // of a block, then the data.
        const std::uint8_t expected = MessagePec(AddressByte7(device.value, true), received, pec);
        if (byte != expected) {
            // No return here: the stop must still go out. The call then gives false, with the data
            // read left in bytes.
            check = {.kind = SmbusCheck::Kind::PecMismatch, .got = byte, .expected = expected};
        }
    }
    return bus.Stop() && check.kind == SmbusCheck::Kind::None;
}

bool WriteSmbus(BusTransaction& bus, const DeviceAddress& device,
                std::optional<std::uint8_t> command, std::span<const std::uint8_t> bytes,
                SmbusShape shape) {
    if (!bus.Start() || !bus.Address(device, false)) {
        return false;
    }
    std::vector<std::uint8_t> message = SmbusWriteBytes(command, bytes, shape.block);
    if (shape.pec) {
        // The sum is taken over command, count and data before the PEC itself is appended.
        message.push_back(MessagePec(AddressByte7(device.value, false), message));
    }
    if (command && !bus.Write(*command, {.kind = StepKind::Register})) {
        return false;
    }
    // The command had to be in message for the PEC but has already been sent as the register step,
    // so it is skipped here. The steps number what remains, count and PEC included: a block of 2
    // with PEC makes 4 data bytes.
    const auto data = std::span<const std::uint8_t>(message).subspan(command ? 1 : 0);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (!bus.Write(data[i], {.kind = StepKind::Data, .index = i, .count = data.size()})) {
            return false;
        }
    }
    return bus.Stop();
}

}  // namespace vorn::transaction
