// The messages of one transfer carried out in order, each read's last byte NACKed.
#include "transaction/Transfer.h"

#include <algorithm>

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

// How a transfer's reads go: ahead of their replies or not, and whether the window lost one,
// in which case the transfer is done again from its start.
struct ReadMode {
    bool ahead = false;
    bool fellBack = false;
};

bool ReadData(BusTransaction& bus, const Message& message, std::vector<std::uint8_t>& bytes,
              ReadMode& mode) {
    bytes.assign(message.length, 0);
    if (mode.ahead && bus.Windowed()) {
        const Step step{.kind = StepKind::MessageRead, .index = 0, .count = message.length};
        switch (bus.ReadRun(bytes, true, step)) {
            case BusTransaction::RunOutcome::Done:
                return true;
            case BusTransaction::RunOutcome::Failed:
                return false;
            case BusTransaction::RunOutcome::FellBack:
                mode.fellBack = true;
                return false;
        }
    }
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
    ReadMode lockstep;  // the count came from the device: not to be read again
    if (!ReadData(bus, counted, bytes, lockstep)) {
        return false;
    }
    bytes.insert(bytes.begin(), count);
    return true;
}

bool RunMessage(BusTransaction& bus, const Message& message, TransferResult& result,
                ReadMode& mode) {
    if (!bus.Start() || !bus.Address(message.address, message.read)) {
        return false;
    }
    if (!message.read) {
        return WriteData(bus, message);
    }
    std::vector<std::uint8_t> bytes;
    if (!(message.lengthFromDevice ? ReadCountedData(bus, bytes, result)
                                   : ReadData(bus, message, bytes, mode))) {
        return false;
    }
    result.reads.push_back(std::move(bytes));
    return true;
}

// Where its write messages only set a pointer (two bytes at most), a transfer can be done again
// to the same effect; one with longer writes reads in lockstep.
bool RepeatableWrites(std::span<const Message> messages) {
    return std::ranges::all_of(
        messages, [](const Message& message) { return message.read || message.data.size() <= 2; });
}

TransferResult RunMessages(BusTransaction& bus, std::span<const Message> messages, ReadMode& mode) {
    TransferResult result;
    for (std::size_t index = 0; index < messages.size(); ++index) {
        if (!RunMessage(bus, messages[index], result, mode)) {
            result.failedMessage = index;
            return result;
        }
    }
    result.ok = bus.Stop();
    return result;
}

}  // namespace

TransferResult Transfer(BusTransaction& bus, std::span<const Message> messages) {
    ReadMode mode{.ahead = bus.Windowed() && RepeatableWrites(messages)};
    TransferResult result = RunMessages(bus, messages, mode);
    if (mode.fellBack) {
        // The adapter is in lockstep now: the transfer from its start, one command at a time.
        bus.Release();
        mode = {};
        result = RunMessages(bus, messages, mode);
    }
    return result;
}

}  // namespace vorn::transaction
