// The registry of device kinds, filled before main by the devices' own files.
#include "sim/DeviceKinds.h"

#include <algorithm>

namespace vorn::sim {

namespace {

// Made on first use: a registration may run before this file's own statics are initialised.
std::vector<DeviceKindEntry>& Registered() {
    static std::vector<DeviceKindEntry> kinds;
    return kinds;
}

}  // namespace

DeviceKindRegistration::DeviceKindRegistration(const DeviceKindEntry& entry) {
    Registered().push_back(entry);
}

std::vector<DeviceKindEntry> DeviceKinds() {
    std::vector<DeviceKindEntry> kinds = Registered();
    std::sort(kinds.begin(), kinds.end(),
              [](const DeviceKindEntry& a, const DeviceKindEntry& b) { return a.word < b.word; });
    return kinds;
}

std::optional<DeviceKindEntry> FindDeviceKind(std::string_view word) {
    const std::vector<DeviceKindEntry>& kinds = Registered();
    const auto found = std::find_if(kinds.begin(), kinds.end(),
                                    [&](const DeviceKindEntry& kind) { return kind.word == word; });
    return found == kinds.end() ? std::nullopt : std::optional(*found);
}

}  // namespace vorn::sim
