// The messages of one transfer carried out in order, each read's last byte NACKed.
#include "transaction/Transfer.h"

namespace vorn::transaction {
namespace {

bool WriteData(BusTransaction& bus, const Message& message) {
    for (std::size_t i = 0; i < message.data.size(); ++i) {
        const Step step{.kind = StepKind::MessageWrite, .index = i, .count = message.data.size()};
        if (!bus.Write(message.data[i], step)) {
            return false;
        }
    }
    return true;
}

bool ReadData(BusTransaction& bus, const Message& message, std::vector<std::uint8_t>& bytes) {
    bytes.assign(message.length, 0);
    for (std::size_t i = 0; i < message.length; ++i) {
        const Step step{.kind = StepKind::MessageRead, .index = i, .count = message.length};
        if (!bus.Read(bytes[i], i + 1 == message.length, step)) {
            return false;
        }
    }
    return true;
}

// The count byte, acknowledged since bytes follow it, then that many. A count out of range
// ends the transfer.
bool ReadCountedData(BusTransaction& bus, std::vector<std::uint8_t>& bytes,
                     TransferResult& result) {
    std::uint8_t count = 0;
    if (!bus.Read(count, false, {.kind = StepKind::MessageRead, .index = 0, .count = 1})) {
        return false;
    }
    if (!ValidBlockCount(count)) {
        // Whether the device let go or not, the count is what the caller hears of.
        LetGoAfterBadCount(bus, {.kind = StepKind::MessageRead, .index = 1, .count = 2});
        result.badLength = count;
        return false;
    }
    Message counted;
    counted.read = true;
    counted.length = count;
    if (!ReadData(bus, counted, bytes)) {
        return false;
    }
    bytes.insert(bytes.begin(), count);
    return true;
}

bool RunMessage(BusTransaction& bus, const Message& message, TransferResult& result) {
    if (!bus.Start() || !bus.Address(message.address, message.read)) {
        return false;
    }
    if (!message.read) {
        return WriteData(bus, message);
    }
    std::vector<std::uint8_t> bytes;
    if (!(message.lengthFromDevice ? ReadCountedData(bus, bytes, result)
                                   : ReadData(bus, message, bytes))) {
        return false;
    }
    result.reads.push_back(std::move(bytes));
    return true;
}

}  // namespace

TransferResult Transfer(BusTransaction& bus, std::span<const Message> messages) {
    TransferResult result;
    for (std::size_t index = 0; index < messages.size(); ++index) {
        if (!RunMessage(bus, messages[index], result)) {
            result.failedMessage = index;
            return result;
        }
    }
    result.ok = bus.Stop();
    return result;
}

}  // namespace vorn::transaction
