// i2ctransfer message syntax: {r|w}LENGTH[@ADDRESS] followed, for writes, by LENGTH data bytes.
#include "cli/TransferMessages.h"

#include <limits>
#include <optional>
#include <string_view>

#include "cli/NumberParse.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

constexpr char kRead = 'r';
constexpr char kWrite = 'w';
constexpr char kAddressMark = '@';

bool LooksLikeDescriptor(std::string_view word) {
    return !word.empty() && (word.front() == kRead || word.front() == kWrite);
}

// Parses one descriptor; the address falls back to the previous message's.
TransferMessage ParseDescriptor(const std::string& word, std::optional<DeviceAddress> previous,
                                bool tenBit) {
    TransferMessage message;
    message.text = word;
    message.read = word.front() == kRead;
    std::string_view rest = std::string_view(word).substr(1);
    std::string_view lengthText = rest;
    std::optional<std::string_view> addressText;
    if (auto mark = rest.find(kAddressMark); mark != std::string_view::npos) {
        lengthText = rest.substr(0, mark);
        addressText = rest.substr(mark + 1);
    }

    auto length = ParseNumber(lengthText, std::numeric_limits<unsigned>::max());
    if (!length) {
        throw UsageError("message '" + word + "': bad length '" + std::string(lengthText) + "'");
    }
    if (*length > kMaxMessageLength) {
        throw UsageError("message '" + word + "': length " + std::to_string(*length) + " is over " +
                         std::to_string(kMaxMessageLength));
    }
    if (*length == 0 && message.read) {
        throw UsageError("message '" + word + "': a read needs a length of 1 at least");
    }
    message.length = *length;

    if (addressText) {
        const AddressRange range = tenBit ? AddressRange::TenBit : AddressRange::Full7;
        auto address = ParseDeviceAddress(*addressText, range);
        if (!address) {
            throw UsageError("message '" + word + "': bad " + (tenBit ? "10" : "7") +
                             "-bit address '" + std::string(*addressText) + "' (" +
                             RangeText(range) + ")");
        }
        message.address = *address;
    } else if (previous) {
        message.address = *previous;
    } else {
        throw UsageError("message '" + word + "': the first message needs an address (@0xNN)");
    }
    return message;
}

}  // namespace

std::vector<TransferMessage> ParseTransferMessages(std::span<const std::string> words,
                                                   bool tenBit) {
    if (words.empty()) {
        throw UsageError("transfer: no message given");
    }
    std::vector<TransferMessage> messages;
    std::optional<DeviceAddress> previousAddress;
    std::size_t next = 0;
    while (next < words.size()) {
        const std::string& word = words[next++];
        if (!LooksLikeDescriptor(word)) {
            throw UsageError("transfer: '" + word + "' is not a message (rLENGTH@ADDR or " +
                             "wLENGTH@ADDR), nor a data byte of a write");
        }
        TransferMessage message = ParseDescriptor(word, previousAddress, tenBit);
        if (!message.read) {
            for (std::size_t i = 0; i < message.length; ++i) {
                if (next >= words.size() || LooksLikeDescriptor(words[next])) {
                    throw UsageError("message '" + word + "': needs " +
                                     std::to_string(message.length) + " data bytes, got " +
                                     std::to_string(i));
                }
                const std::string& byteText = words[next++];
                auto value = ParseNumber(byteText, std::numeric_limits<std::uint8_t>::max());
                if (!value) {
                    throw UsageError("message '" + word + "': bad data byte '" + byteText +
                                     "' (0x00 to 0xff, or 0 to 255)");
                }
                message.data.push_back(static_cast<std::uint8_t>(*value));
            }
        }
        previousAddress = message.address;
        messages.push_back(std::move(message));
    }
    return messages;
}

}  // namespace vorn::cli
