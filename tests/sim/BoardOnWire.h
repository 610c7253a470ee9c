// What the virtual-adapter tests expect of the board on the wire: its identification, how long
// to wait for a byte that is not coming, and a board with one command fault.
#pragma once

#include <chrono>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/VirtualAdapter.h"

namespace vorn::sim::test {

inline const std::vector<std::uint8_t> kIdent(std::begin(kDefaultIdent),
                                              std::end(kDefaultIdent) - 1);
// Long enough to be sure a byte that was going to come would have come.
inline constexpr std::chrono::milliseconds kQuiet{100};

inline SimConfig WithFault(CommandFault fault, std::set<std::uint8_t> codes = {}) {
    SimConfig config;
    config.commandFault = fault;
    config.faultCodes = std::move(codes);
    return config;
}

}  // namespace vorn::sim::test
