// set: one register written as i2cset writes it, with -r read back and compared.
#include <chrono>
#include <string>
#include <vector>

#include "cli/BusSteps.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/RegisterCommands.h"
#include "transaction/RegisterOps.h"

namespace vorn::cli {
namespace {

using transaction::kWordBytes;
using transaction::WordFromBytes;

// Writes a value of one or two bytes to a device register and, when asked, reads it back in a new
// transaction and compares. RunSet goes on to ReadBack only after the write has succeeded, and
// ReadBack repeats the read while the device refuses its address, until kBusyLimit has passed. A
// failed read or write leaves through Abandon, a mismatch through its own message and
// kExitBusFailure.
constexpr char kCommand[] = "set";
// A device busy with what was written (an EEPROM's write cycle takes 5 to 10 ms) does not
// acknowledge its address; the read-back tries again for this long before it gives up.
constexpr std::chrono::milliseconds kBusyLimit{100};

std::string FormatValue(std::uint16_t value, bool word) {
    return word ? CHexWord(value) : CHexByte(static_cast<std::uint8_t>(value));
}

std::vector<std::uint8_t> ValueBytes(const SetRequest& request) {
    if (!request.word) {
        // Only the low eight bits go out, so without word the value must be at most 0xFF: 0x123
        // would be sent as 0x23, and ReadBack compares all sixteen bits.
        return {static_cast<std::uint8_t>(request.value)};
    }
    const auto bytes = transaction::WordToBytes(request.value);
    return {bytes.begin(), bytes.end()};
}

int ReadBack(const CommandContext& context, const SetRequest& request) {
    // Set once before the loop, so the limit covers all attempts together. It is checked only
    // after a failed read, so at least one is made.
    const auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        auto bus = NewTransaction(context);
        if (transaction::ReadRegister(bus, request.device, request.reg, request.word ? kWordBytes : 1, bytes)) {
            break;
        }
        const transaction::StepFailure& failure = bus.Failure();
        const bool busy = failure.refused && failure.AtAddress();
        // Only a refusal at the address counts as busy; other failures end the attempts. Release
        // stands last, so it runs here only when another attempt is due.
        if (bus.WasInterrupted() || !busy || std::chrono::steady_clock::now() >= deadline ||
            !bus.Release()) {
            return Abandon(context, bus, kCommand, "read back");
        }
    }
    const std::uint16_t readBack = request.word ? WordFromBytes(bytes[0], bytes[1]) : bytes[0];
    if (readBack != request.value) {
        ErrorLine(context) << kCommand << ": data mismatch - wrote "
                           << FormatValue(request.value, request.word) << ", read back "
                           << FormatValue(readBack, request.word) << '\n';
        return kExitBusFailure;
    }
    context.out << "Value " << FormatValue(request.value, request.word)
                << " written, readback matched\n";
    return kExitOk;
}

}  // namespace

int RunSet(const CommandContext& context, const SetRequest& request) {
    auto bus = NewTransaction(context);
    if (!transaction::WriteRegister(bus, request.device, request.reg, ValueBytes(request))) {
        return Abandon(context, bus, kCommand);
    }
    return request.readBack ? ReadBack(context, request) : kExitOk;
}

}  // namespace vorn::cli
