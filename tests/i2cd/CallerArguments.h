// The arguments of an I2C_RDWR or I2C_SMBUS call laid out in a pretend caller's memory, in the
// native layout or a 32-bit program's, with the blocks the call writes into remembered.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/i2cd/CuseKernel.h"

namespace vorn::i2cd {

using Bytes = std::vector<std::uint8_t>;

struct MsgSpec {
    std::uint16_t addr;
    std::uint16_t flags;
    Bytes data;                             // a write's bytes; a read's buffer (its length)
    std::optional<std::uint64_t> buf = {};  // a pointer of the test's own in place of the buffer
    std::optional<std::uint16_t> len = {};  // a length of the test's own
};

inline MsgSpec Wr(std::uint16_t addr, Bytes data, std::uint16_t flags = 0) {
    return {addr, flags, std::move(data)};
}
inline MsgSpec Rd(std::uint16_t addr, std::size_t length, std::uint16_t flags = 0) {
    return {addr, static_cast<std::uint16_t>(flags | I2C_M_RD), Bytes(length)};
}

struct CallerCall {
    unsigned int cmd = 0;
    std::uint64_t arg = 0;
    // The caller's blocks the call may change, to compare afterwards.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> results;
    std::uint8_t* messages = nullptr;  // I2C_RDWR: the message array, for a test to change

    std::vector<Bytes> Results() const;
};

// msgs: nullopt puts a null pointer, count: a count of the test's own.
CallerCall RdwrCall(CallerMemory& memory, CallerAbi abi, std::vector<MsgSpec> messages,
                    std::optional<std::uint64_t> msgs = {},
                    std::optional<std::uint32_t> count = {});
// data: the union's bytes before the call (34 at most); nullopt passes a null pointer, dataAt a
// pointer of the test's own.
CallerCall SmbusCall(CallerMemory& memory, CallerAbi abi, std::uint8_t readWrite,
                     std::uint8_t command, std::uint32_t size, std::optional<Bytes> data,
                     std::optional<std::uint64_t> dataAt = {});

// Writes message i's length in place (the caller's other thread at work).
void SetMessageLength(const CallerCall& call, CallerAbi abi, std::size_t i, std::uint16_t len);

}  // namespace vorn::i2cd
