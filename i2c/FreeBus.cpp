// Looking for /dev/i2c-N without opening anything.
#include "i2c/FreeBus.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "i2c/BusVariables.h"

namespace vorn::i2c {
namespace {

// Tells which bus numbers are taken from the names in a dev directory alone. LowestFreeBus counts
// up through MachineHasBus, which tries both spellings here; symlink_status does not follow a
// link, and a lookup refused for lack of permission counts as absent.
bool NameExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::filesystem::path MachineDevDirectory() {
    const char* root = std::getenv("VORN_SYSTEM_ROOT");
    return root != nullptr && *root != '\0' ? std::filesystem::path(root) / "dev"
                                            : std::filesystem::path("/dev");
}

bool MachineHasBus(const std::filesystem::path& devDirectory, unsigned long bus) {
    const std::string number = std::to_string(bus);
    return NameExists(devDirectory / ("i2c-" + number)) ||
           NameExists(devDirectory / "i2c" / number);
}

unsigned long LowestFreeBus(const std::filesystem::path& devDirectory) {
    unsigned long bus = 0;
    // With i2c-0 and i2c/1 present, 0 and 1 are passed over and 2 is returned.
    while (bus < kMaxBus && MachineHasBus(devDirectory, bus)) {
        ++bus;
    }
    return bus;
}

}  // namespace vorn::i2c
