// The i2c-dev ioctls as a CUSE device answers them: an unrestricted ioctl names the caller's
// memory it needs (a retry), the kernel copies it in, and the answer's bytes go back into the
// caller's memory the last retry named. A bad pointer thus fails in the kernel's own copy with
// EFAULT, before the bus is touched where the kernel's i2c-dev would not touch it either.
//
// Every step is decided afresh from the bytes copied in: no state is kept between the retries of
// one call, so calls of several threads on one descriptor cannot mix. The final step checks that
// what came in and the room offered for the answer still match the arguments it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "i2cd/BusCalls.h"

namespace vorn::i2cd {

// A range of the caller's memory.
struct CallerSpan {
    std::uint64_t address = 0;
    std::size_t length = 0;

    bool operator==(const CallerSpan&) const = default;
};

// The caller's word size: a 32-bit program on a 64-bit kernel passes the compat layouts.
enum class CallerAbi : std::uint8_t { Native, Compat32 };

struct IoctlAnswer {
    bool retry = false;
    // retry: the caller's memory to copy in (concatenated, in order) and the room for the answer.
    std::vector<CallerSpan> in;
    std::vector<CallerSpan> out;
    // otherwise: the ioctl's result (>= 0), or -errno; and for a result, the bytes that fill the
    // last retry's out spans in order.
    int result = 0;
    std::vector<std::uint8_t> data;
};

// One step of the ioctl cmd with argument arg: in holds what the last retry asked for (nothing
// the first time), outRoom the bytes its out spans hold.
IoctlAnswer AnswerIoctl(BusCalls& bus, unsigned int cmd, std::uint64_t arg,
                        std::span<const std::uint8_t> in, std::size_t outRoom,
                        CallerAbi abi = CallerAbi::Native);

// read() and write() as i2c-dev makes them: one message of at most 8192 bytes (more are cut to
// it). The bytes read, or -errno in result.
struct ReadAnswer {
    ssize_t result = 0;
    std::vector<std::uint8_t> data;
};
ReadAnswer AnswerRead(BusCalls& bus, std::size_t count);
ssize_t AnswerWrite(BusCalls& bus, std::span<const std::uint8_t> bytes);

}  // namespace vorn::i2cd
