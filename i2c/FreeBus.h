// The machine's own I2C buses, as the /dev/i2c-N names under the system root show them.
#pragma once

#include <filesystem>

namespace vorn::i2c {

// The machine's /dev: $VORN_SYSTEM_ROOT/dev when the variable is set, else /dev.
std::filesystem::path MachineDevDirectory();

// True when the machine has a bus N (/dev/i2c-N, or /dev/i2c/N), even a dangling link.
bool MachineHasBus(const std::filesystem::path& devDirectory, unsigned long bus);

// The lowest N the machine has no bus for.
unsigned long LowestFreeBus(const std::filesystem::path& devDirectory);

}  // namespace vorn::i2c
