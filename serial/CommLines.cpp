// DTR of an open slot, for the adapter's identification pulse.
#include "serial/CommLines.h"

#include "serial/SlotTable.h"

namespace vorn {

bool CommSetDtr(int slot, bool on) {
    const platform::PortHandle port = CommSlotForUpdate(slot).hPort;
    return port != platform::kNoPort && platform::SetDtr(port, on);
}

}  // namespace vorn
