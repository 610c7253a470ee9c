// Whole transactions on the simulated bus, made as a master makes them, for the device tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/Bus.h"

namespace vorn::sim::test {

// Start, the write address, every byte (each must be acknowledged), stop.
inline void WriteTransaction(Bus& bus, std::uint8_t address,
                             const std::vector<std::uint8_t>& bytes) {
    bus.Start();
    EXPECT_TRUE(bus.Write(address));
    for (const std::uint8_t byte : bytes) {
        EXPECT_TRUE(bus.Write(byte));
    }
    bus.Stop();
}

// Start, the read address, count bytes (all acknowledged but the last), stop.
inline std::vector<std::uint8_t> ReadTransaction(Bus& bus, std::uint8_t address,
                                                 std::size_t count) {
    bus.Start();
    EXPECT_TRUE(bus.Write(address | kReadBit));
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(bus.Read(i + 1 < count));
    }
    bus.Stop();
    return bytes;
}

// A random read: the pointer is written, then a repeated start turns to reading.
inline std::vector<std::uint8_t> ReadFrom(Bus& bus, std::uint8_t address, std::uint8_t pointer,
                                          std::size_t count) {
    bus.Start();
    EXPECT_TRUE(bus.Write(address));
    EXPECT_TRUE(bus.Write(pointer));
    return ReadTransaction(bus, address, count);
}

}  // namespace vorn::sim::test
