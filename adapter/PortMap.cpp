// The serial layer's discovery and COMn assignment, in the adapter's own terms.
#include "adapter/PortMap.h"

#include "serial/PortNames.h"
#include "serial/SerialDiscovery.h"

namespace vorn {

PortMap MachinePortMap() {
    // One discovery serves both lists, so the ports and the skipped devices describe the same
    // moment.
    const std::vector<SerialDevice> devices = DiscoverSerialDevices();
    PortMap map;
    for (const ComAssignment& assignment : AssignComPorts(devices, kLastComPort)) {
        ComPortEntry entry;
        entry.portName = "COM" + std::to_string(assignment.number);
        entry.devicePath = assignment.devicePath;
        entry.fromEnvironment = assignment.fromEnvironment;
        // An assignment can come without a device entry; byId and driver then stay empty, while
        // the name and path are still listed.
        if (assignment.device) {
            entry.byId = assignment.device->byId;
            entry.driver = assignment.device->driver;
        }
        map.ports.push_back(std::move(entry));
    }
    for (const SerialDevice& device : devices) {
        // Keeps only the devices discovery left out, each with its reason in words.
        if (device.leftOut != LeftOut::No) {
            map.skipped.push_back({.devicePath = device.node,
                                   .driver = device.driver,
                                   .reason = LeftOutText(device.leftOut)});
        }
    }
    return map;
}

}  // namespace vorn
