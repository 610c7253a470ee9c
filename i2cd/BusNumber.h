// Which /dev/i2c-N the board takes: no kernel adapter has N, and no node of that name exists.
#pragma once

#include <filesystem>
#include <string>

namespace vorn::i2cd {

struct BusRoots {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sys = "/sys";  // class/i2c-dev: the kernel's buses; class/cuse: CUSE's
};

// The machine's: under $VORN_SYSTEM_ROOT when the variable is set, as vorn-i2c looks.
BusRoots MachineBusRoots();

// What has bus N, in words ("the kernel's I2C adapter i2c-0 (/sys/class/i2c-dev/i2c-0)",
// "the node /dev/i2c-5, a CUSE device (another vorn-i2cd?)"); "" when N is free. Nothing is
// opened: names alone, a dangling link included.
std::string BusTakenBy(const BusRoots& roots, unsigned long bus);

// The lowest N that is free.
unsigned long LowestFreeBus(const BusRoots& roots);

}  // namespace vorn::i2cd
