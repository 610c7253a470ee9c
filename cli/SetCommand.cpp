// set: one register written as i2cset writes it, with -r read back and compared.
#include <chrono>
#include <string>
#include <vector>

#include "cli/BusTransaction.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/RegisterCommands.h"
#include "cli/RegisterOps.h"

namespace vorn::cli {
namespace {

constexpr char kCommand[] = "set";
// A device busy with what was written (an EEPROM's write cycle takes 5 to 10 ms) does not
// acknowledge its address; the read-back tries again for this long before it gives up.
constexpr std::chrono::milliseconds kBusyLimit{100};

std::string FormatValue(std::uint16_t value, bool word) {
    return word ? CHexWord(value) : CHexByte(static_cast<std::uint8_t>(value));
}

std::vector<std::uint8_t> ValueBytes(const SetRequest& request) {
    if (!request.word) {
        return {static_cast<std::uint8_t>(request.value)};
    }
    const auto bytes = WordToBytes(request.value);
    return {bytes.begin(), bytes.end()};
}

int ReadBack(const CommandContext& context, const SetRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        BusTransaction bus(context);
        if (ReadRegister(bus, request.device, request.reg, request.word ? kWordBytes : 1, bytes)) {
            break;
        }
        const StepFailure& failure = bus.Failure();
        const bool busy = failure.refused && failure.atAddress;
        if (bus.Signal() != 0 || !busy || std::chrono::steady_clock::now() >= deadline ||
            !bus.Release()) {
            return bus.Abandon(kCommand, "read back");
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
    BusTransaction bus(context);
    if (!WriteRegister(bus, request.device, request.reg, ValueBytes(request))) {
        return bus.Abandon(kCommand);
    }
    return request.readBack ? ReadBack(context, request) : kExitOk;
}

}  // namespace vorn::cli
