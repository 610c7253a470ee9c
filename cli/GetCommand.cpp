// get: one register (or the current one) read as i2cget reads it.
#include <vector>

#include "cli/BusTransaction.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/RegisterCommands.h"
#include "cli/RegisterOps.h"

namespace vorn::cli {

int RunGet(const CommandContext& context, const GetRequest& request) {
    BusTransaction bus(context);
    const bool word = request.mode == GetMode::Word;
    std::vector<std::uint8_t> bytes;
    if (!ReadRegister(bus, request.device, request.reg, word ? kWordBytes : 1, bytes,
                      request.mode == GetMode::WriteThenRead)) {
        return bus.Abandon("get");
    }
    context.out << (word ? CHexWord(WordFromBytes(bytes[0], bytes[1])) : CHexByte(bytes[0]))
                << '\n';
    return kExitOk;
}

}  // namespace vorn::cli
