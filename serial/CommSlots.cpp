// The slot table in static storage: every slot starts closed, with an empty name.
#include "serial/CommSlots.h"

namespace vorn {
namespace {

CommSlot g_commSlots[kCommSlotCount];

}  // namespace

const CommSlot& CommSlotRecord(int slot) {
    return g_commSlots[slot];
}

CommSlot& CommSlotForUpdate(int slot) {
    return g_commSlots[slot];
}

bool CommIsOpen(int slot) {
    return g_commSlots[slot].hPort != platform::kNoPort;
}

}  // namespace vorn
