// Timed transfers: the port's own time-out of 20 ms a byte plus 40 ms bounds every write and read.
#include "serial/CommTransfer.h"

#include <cstddef>

#include "serial/CommTimeouts.h"
#include "serial/SlotTable.h"

namespace vorn {

// Turns the platform layer's bounded transfers into plain counts and flags for a slot. CommWrite
// and CommRead clear lastTransferError before they check for a closed slot, then store the errno
// of the result, so a time-out leaves 0 there and a device failure does not. CommPurge leaves that
// field alone.
int CommWrite(int slot, std::int32_t n, const std::uint8_t* buffer) {
    CommSlot& record = CommSlotForUpdate(slot);
    record.lastTransferError = 0;
    if (record.hPort == platform::kNoPort || n < 0) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(n);
    const platform::TransferResult result =
        platform::WriteWithin(record.hPort, buffer, count, CommPortTimeout(n));
    record.lastTransferError = result.sysError;
    // A time-out after 5 of 8 bytes has sysError 0, so the count is compared too.
    return result.sysError == 0 && result.count == count ? 1 : 0;
}

int CommRead(int slot, std::int32_t n, std::uint8_t* buffer) {
    CommSlot& record = CommSlotForUpdate(slot);
    record.lastTransferError = 0;
    if (record.hPort == platform::kNoPort || n <= 0) {
        return 0;
    }
    const platform::TransferResult result =
        platform::ReadWithin(record.hPort, buffer, static_cast<std::size_t>(n), CommPortTimeout(n));
    record.lastTransferError = result.sysError;
    return result.sysError != 0 ? 0 : static_cast<int>(result.count);
}

int CommPurge(int slot) {
    const platform::PortHandle port = CommSlotForUpdate(slot).hPort;
    if (port == platform::kNoPort) {
        return 0;
    }
    return platform::Purge(port) ? 1 : 0;
}

}  // namespace vorn
