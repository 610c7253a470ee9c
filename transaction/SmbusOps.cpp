// SMBus block counts and PEC on top of the transaction's start, address, write, read and stop.
#include "transaction/SmbusOps.h"

namespace vorn::transaction {
namespace {

constexpr std::uint8_t kPecPolynomial = 0x07;  // x^8 + x^2 + x + 1, the top bit implied
constexpr std::uint8_t kTopBit = 0x80;

std::uint8_t PecByte(std::uint8_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint8_t>((crc & kTopBit) != 0 ? (crc << 1) ^ kPecPolynomial
                                                             : crc << 1);
    }
    return crc;
}

// The bytes of one transaction as they go on the wire, for its PEC.
class WireBytes {
  public:
    void Add(std::uint8_t byte) { m_crc = PecByte(m_crc, byte); }
    void Address(const DeviceAddress& device, bool read) { Add(AddressByte7(device.value, read)); }
    std::uint8_t Pec() const { return m_crc; }
    void Restart() { m_crc = 0; }

  private:
    std::uint8_t m_crc = 0;
};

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
        bytes.push_back(static_cast<std::uint8_t>(data.size()));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

bool ReadSmbus(BusTransaction& bus, const DeviceAddress& device,
               std::optional<std::uint8_t> command, std::size_t count, SmbusShape shape,
               std::vector<std::uint8_t>& bytes, SmbusCheck& check) {
    bytes.clear();
    check = {};
    WireBytes wire;
    if (command) {
        if (!bus.Start() || !bus.Address(device, false) ||
            !bus.Write(*command, {.kind = StepKind::Register})) {
            return false;
        }
        wire.Address(device, false);
        wire.Add(*command);
        if (shape.stopBetween) {
            if (shape.pec && !bus.Write(wire.Pec(), {.kind = StepKind::Data})) {
                return false;
            }
            if (!bus.Stop()) {
                return false;
            }
            wire.Restart();
        }
    }
    if (!bus.Start() || !bus.Address(device, true)) {
        return false;
    }
    wire.Address(device, true);
    if (shape.block) {
        std::uint8_t length = 0;
        // Acknowledged: at least one byte follows a good count.
        if (!Read(bus, length, false, 0, 1)) {
            return false;
        }
        wire.Add(length);
        if (!ValidBlockCount(length)) {
            std::uint8_t ignored = 0;
            if (!Read(bus, ignored, true, 0, 1) || !bus.Stop()) {
                return false;
            }
            check = {.kind = SmbusCheck::Kind::BlockCount, .got = length};
            return false;
        }
        count = length;
    }
    const std::size_t reads = count + (shape.pec ? 1 : 0);
    for (std::size_t i = 0; i < reads; ++i) {
        std::uint8_t byte = 0;
        if (!Read(bus, byte, i + 1 == reads, i, reads)) {
            return false;
        }
        if (i < count) {
            bytes.push_back(byte);
            wire.Add(byte);
        } else if (byte != wire.Pec()) {
            check = {.kind = SmbusCheck::Kind::PecMismatch, .got = byte, .expected = wire.Pec()};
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
    const std::vector<std::uint8_t> message = SmbusWriteBytes(command, bytes, shape.block);
    if (command && !bus.Write(*command, {.kind = StepKind::Register})) {
        return false;
    }
    std::vector<std::uint8_t> data(message.begin() + (command ? 1 : 0), message.end());
    if (shape.pec) {
        data.push_back(MessagePec(AddressByte7(device.value, false), message));
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (!bus.Write(data[i], {.kind = StepKind::Data, .index = i, .count = data.size()})) {
            return false;
        }
    }
    return bus.Stop();
}

}  // namespace vorn::transaction
