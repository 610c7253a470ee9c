// get: one register (or the current one) read as i2cget reads it.
#include <vector>

#include "cli/BusSteps.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/RegisterCommands.h"
#include "transaction/RegisterOps.h"

namespace vorn::cli {

using transaction::kWordBytes;
using transaction::WordFromBytes;

// Reads one byte, or two in word mode, in a single bus transaction and prints the value only once
// the whole read has succeeded. A failed step goes to Abandon, whose result becomes the exit
// status.
int RunGet(const CommandContext& context, const GetRequest& request) {
    auto bus = NewTransaction(context);
    const bool word = request.mode == GetMode::Word;
    std::vector<std::uint8_t> bytes;
    if (!transaction::ReadRegister(bus, request.device, request.reg, word ? kWordBytes : 1, bytes,
                      request.mode == GetMode::WriteThenRead)) {
        return Abandon(context, bus, "get");
    }
    // bytes[1] is touched in word mode only, where two bytes were requested.
    context.out << (word ? CHexWord(WordFromBytes(bytes[0], bytes[1])) : CHexByte(bytes[0]))
                << '\n';
    return kExitOk;
}

}  // namespace vorn::cli
