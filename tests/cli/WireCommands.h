// The commands a command's bus work puts on the wire, as SimBench::Commands() lists them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorn::cli::test {

using Commands = std::vector<std::string>;

inline constexpr int kProbes = 128;

// Every probe is exactly start, write(address), stop, for 00, 02, ... fe in this order.
inline Commands ExpectedProbes(int count = kProbes) {
    Commands commands;
    for (int i = 0; i < count; ++i) {
        char address[3];
        std::snprintf(address, sizeof address, "%02x", static_cast<std::uint8_t>(i * 2));
        commands.push_back("a0 00");
        commands.push_back(std::string("a1 ") + address);
        commands.push_back("a3 00");
    }
    return commands;
}

// get's or dump's register reads of the EEPROM at 0x50, one transaction per register.
inline Commands RegisterByRegister(unsigned first, unsigned last) {
    Commands commands;
    for (unsigned reg = first; reg <= last; ++reg) {
        char text[8];
        std::snprintf(text, sizeof text, "a1 %02x", reg);
        commands.insert(commands.end(),
                        {"a0 00", "a1 a0", text, "a0 00", "a1 a1", "a2 00", "a3 00"});
    }
    return commands;
}

inline constexpr char kDumpHeader[] =
    "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";

}  // namespace vorn::cli::test
