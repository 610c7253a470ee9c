// The slot table in static storage: every slot starts closed, with an empty name.
#include "serial/SlotTable.h"

#include "serial/CommSlots.h"

namespace vorn {
namespace {

// Holds the one table that the serial layer's units change through CommSlotForUpdate and the query
// functions read. The index is not checked, so slot must lie between 0 and kCommSlotCount - 1.
CommSlot g_commSlots[kCommSlotCount];

}  // namespace

CommSlot& CommSlotForUpdate(int slot) {
    return g_commSlots[slot];
}

bool CommIsOpen(int slot) {
    return g_commSlots[slot].hPort != platform::kNoPort;
}

const char* CommPortName(int slot) {
    // Points into the slot's own string, so it must not be kept across a change of that name.
    return g_commSlots[slot].portName.c_str();
}

const CommOpenError& CommLastOpenFailure(int slot) {
    return g_commSlots[slot].lastOpen;
}

bool CommIsConsole(int slot) {
    // A flag left over from an earlier open does not count once the port is closed.
    return CommIsOpen(slot) && g_commSlots[slot].console;
}

const CommStaleLock& CommStaleLockOf(int slot) {
    return g_commSlots[slot].staleLock;
}

std::chrono::steady_clock::time_point CommOpenedAt(int slot) {
    return g_commSlots[slot].openedAt;
}

int CommLastTransferError(int slot) {
    return g_commSlots[slot].lastTransferError;
}

}  // namespace vorn
