// A board reply written out as its bytes, for comparing in the simulator's tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sim/BoardProtocol.h"

namespace vorn::sim::test {

inline Reply R(std::initializer_list<std::uint8_t> bytes) {
    Reply reply;
    for (const std::uint8_t byte : bytes) {
        reply.Push(byte);
    }
    return reply;
}

}  // namespace vorn::sim::test
