// The registry of device kinds, filled before main by the devices' own files.
#include "sim/DeviceKinds.h"

#include <algorithm>

#include "base/Registry.h"

namespace vorn::sim {

// Keeps the device kinds in one shared list that registration objects append to during static
// initialisation. The order across source files is not fixed by the language, so DeviceKinds sorts
// a copy by word, while FindDeviceKind scans the list as it stands and returns a copy of the first
// match.
DeviceKindRegistration::DeviceKindRegistration(const DeviceKindEntry& entry) {
    base::Registered<DeviceKindEntry>().push_back(entry);
}

std::vector<DeviceKindEntry> DeviceKinds() {
    std::vector<DeviceKindEntry> kinds = base::Registered<DeviceKindEntry>();
    std::sort(kinds.begin(), kinds.end(),
              [](const DeviceKindEntry& a, const DeviceKindEntry& b) { return a.word < b.word; });
    return kinds;
}

std::optional<DeviceKindEntry> FindDeviceKind(std::string_view word) {
    const std::vector<DeviceKindEntry>& kinds = base::Registered<DeviceKindEntry>();
    const auto found = std::find_if(kinds.begin(), kinds.end(),
                                    [&](const DeviceKindEntry& kind) { return kind.word == word; });
    return found == kinds.end() ? std::nullopt : std::optional(*found);
}

}  // namespace vorn::sim
