// i2ctransfer message syntax: {r|w}LENGTH[@ADDRESS] followed, for writes, by LENGTH data bytes.
#include "cli/TransferMessages.h"

#include <limits>
#include <optional>
#include <string_view>

#include "cli/Formatting.h"
#include "cli/NumberParse.h"
#include "cli/UsageError.h"
#include "transaction/SmbusOps.h"

namespace vorn::cli {
namespace {

// Turns the words of a transfer into a list of checked messages. ParseTransferMessages walks the
// words with one index, next: ParseDescriptor reads a descriptor, and for a write ParseData takes
// the data words after it and moves next past them. The address of each message is carried to the
// following one, so only the first has to name it. The first bad word throws UsageError, so no
// partial list is returned.
constexpr char kRead = 'r';
constexpr char kWrite = 'w';
constexpr char kAddressMark = '@';
constexpr std::string_view kLengthFromDevice = "?";

// Looks at the first character only: "rx" counts as a descriptor and is refused later for its
// length.
bool LooksLikeDescriptor(std::string_view word) {
    return !word.empty() && (word.front() == kRead || word.front() == kWrite);
}

// Parses one descriptor; the address falls back to the previous message's.
TransferMessage ParseDescriptor(const std::string& word, std::optional<DeviceAddress> previous,
                                AddressRange range) {
    TransferMessage message;
    message.text = word;
    message.read = word.front() == kRead;
    std::string_view rest = std::string_view(word).substr(1);
    std::string_view lengthText = rest;
    std::optional<std::string_view> addressText;
    // Cut at the first mark: "8@0x50" gives length "8" and address "0x50". With a mark but nothing
    // behind it, addressText is set and empty, so "r8@" does not fall back to the previous
    // address.
    if (auto mark = rest.find(kAddressMark); mark != std::string_view::npos) {
        lengthText = rest.substr(0, mark);
        addressText = rest.substr(mark + 1);
    }

    if (lengthText == kLengthFromDevice) {
        if (!message.read) {
            throw UsageError("message '" + word +
                             "': only a read takes its length from the device");
        }
        message.lengthFromDevice = true;
        message.length = transaction::kSmbusBlockMax + 1;  // the count byte and at most 32 more
    }
    // A length from the device is already a number and skips the parsing. The parser's limit is
    // far above kMaxMessageLength so that 300 gets the message about being over 255 and not the
    // one about a bad length.
    auto length = message.lengthFromDevice
                      ? std::optional(static_cast<unsigned>(message.length))
                      : ParseNumber(lengthText, std::numeric_limits<unsigned>::max());
    if (!length) {
        throw UsageError("message '" + word + "': bad length '" + std::string(lengthText) + "' (" +
                         NumberProblem(lengthText, "0 to 255, or ? for a read") + ")");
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
        const bool tenBit = range == AddressRange::TenBit;
        auto address = ParseDeviceAddress(*addressText, range);
        if (!address) {
            throw UsageError(
                "message '" + word + "': bad " + (tenBit ? "10" : "7") + "-bit address '" +
                std::string(*addressText) + "' (" +
                NumberProblem(*addressText, RangeText(range) + (range == AddressRange::Common
                                                                    ? "; -a allows 0x00 to 0x7f"
                                                                    : "")) +
                ")");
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

// For 0xB0 the xor gives 0xAB and the sum 0xB8; the rotation moves its top bit round to the
// bottom, which makes 0x71.
std::uint8_t PseudoRandomNext(std::uint8_t value) {
    constexpr std::uint8_t kMix = 0x1B;
    constexpr std::uint8_t kStep = 0x0D;
    // Cut to eight bits before the rotation: the sum can reach 0x10C, and a ninth bit would spoil
    // mixed >> 7, which must be 0 or 1.
    const auto mixed = static_cast<std::uint8_t>((value ^ kMix) + kStep);
    return static_cast<std::uint8_t>(mixed << 1 | mixed >> 7);  // rotated left by one
}

namespace {

// Apart from None, each value is the suffix character itself, so ParseData can cast the character
// it found. A new suffix needs an entry here, in the string searched there and in its switch.
enum class Fill : char { None = 0, Same = '=', Up = '+', Down = '-', Random = 'p' };

// The data bytes of a write: values, the last of them perhaps with a fill suffix.
void ParseData(const std::string& descriptor, TransferMessage& message,
               std::span<const std::string> words, std::size_t& next) {
    // A write of length 0 never enters the loop and takes no word. Words beyond the length are
    // left as well, and the caller refuses them unless they start a message: in "w1@0x50 0x00
    // 0x10" that is 0x10.
    while (message.data.size() < message.length) {
        const std::size_t have = message.data.size();
        // The end is tested before words[next] is read. A descriptor found here means that the
        // data ran short, as in "w2@0x50 0x00 r1", which needs 2 and got 1.
        if (next >= words.size() || LooksLikeDescriptor(words[next])) {
            throw UsageError("message '" + descriptor + "': needs " +
                             Counted(message.length, "data byte") + ", got " +
                             std::to_string(have));
        }
        const std::string& byteText = words[next++];
        std::string_view digits = byteText;
        Fill fill = Fill::None;
        // A suffix needs a value before it: a lone "+" keeps its character and is then refused as
        // a number.
        if (!digits.empty() &&
            std::string_view("=+-p").find(digits.back()) != std::string_view::npos &&
            digits.size() > 1) {
            fill = static_cast<Fill>(digits.back());
            digits.remove_suffix(1);
        }
        auto value = ParseNumber(digits, std::numeric_limits<std::uint8_t>::max());
        if (!value) {
            throw UsageError("message '" + descriptor + "': bad data byte '" + byteText + "' (" +
                             NumberProblem(digits,
                                           "0x00 to 0xff or 0 to 255, perhaps followed by = + - "
                                           "or p to fill the rest of the message") +
                             ")");
        }
        auto byte = static_cast<std::uint8_t>(*value);
        message.data.push_back(byte);
        if (fill == Fill::None) {
            continue;
        }
        // Runs to the full length, so the outer loop ends too and no word after the suffix is
        // taken as data. byte wraps at eight bits: "0xFE+" in a write of four gives FE FF 00 01.
        // On the last byte of a message a suffix adds nothing.
        while (message.data.size() < message.length) {
            switch (fill) {
                case Fill::Up:
                    ++byte;
                    break;
                case Fill::Down:
                    --byte;
                    break;
                case Fill::Random:
                    byte = PseudoRandomNext(byte);
                    break;
                case Fill::Same:
                case Fill::None:
                    break;
            }
            message.data.push_back(byte);
        }
    }
}

}  // namespace

std::vector<TransferMessage> ParseTransferMessages(std::span<const std::string> words,
                                                   AddressRange range) {
    if (words.empty()) {
        throw UsageError("transfer: no message given");
    }
    std::vector<TransferMessage> messages;
    std::optional<DeviceAddress> previousAddress;
    std::size_t next = 0;
    while (next < words.size()) {
        const std::string& word = words[next++];
        // This also keeps an empty word from ParseDescriptor, which reads the first character
        // unchecked.
        if (!LooksLikeDescriptor(word)) {
            throw UsageError("transfer: '" + word + "' is not a message (rLENGTH@ADDR or " +
                             "wLENGTH@ADDR), nor a data byte of a write");
        }
        TransferMessage message = ParseDescriptor(word, previousAddress, range);
        if (!message.read) {
            ParseData(word, message, words, next);
        }
        // Recorded for every message, even one that inherited it, so in "w1@0x50 0x00 r1 r1" both
        // reads go to 0x50. It is taken before message is moved from.
        previousAddress = message.address;
        messages.push_back(std::move(message));
    }
    return messages;
}

}  // namespace vorn::cli
