// The kernel's half of an unrestricted CUSE ioctl, played in the test process: the spans a retry
// names are copied out of the caller's memory (blocks the test marked as mapped), handed to the
// answer, and the answer's bytes copied back into the last retry's out spans. A span outside the
// mapped blocks fails as the kernel's copy does, with EFAULT; the limits are CUSE's (at most 256
// spans, 128 KiB each way, else ENOMEM).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "i2cd/IoctlAnswer.h"

namespace vorn::i2cd {

inline constexpr std::size_t kCuseMaxSpans = 256;
inline constexpr std::size_t kCuseMaxBytes = 32 * 4096;

// Memory of the pretend caller: blocks it owns, below 4 GiB where a 32-bit caller needs them.
class CallerMemory {
  public:
    explicit CallerMemory(bool low = false) : m_low(low) {}
    ~CallerMemory();
    CallerMemory(const CallerMemory&) = delete;
    CallerMemory& operator=(const CallerMemory&) = delete;

    // A zeroed block of n bytes, mapped.
    std::uint8_t* Block(std::size_t n);
    // An address inside no block: what the caller passes as a bad pointer.
    std::uint64_t Unmapped() const;
    bool Mapped(std::uint64_t address, std::size_t length) const;

  private:
    struct Region {
        void* base;
        std::size_t length;
    };
    bool m_low;
    std::vector<Region> m_regions;
};

class CuseKernel {
  public:
    explicit CuseKernel(CallerMemory& memory) : m_memory(memory) {}

    // The ioctl as the caller sees it: its result, or -errno.
    int Ioctl(BusCalls& bus, unsigned int cmd, std::uint64_t arg,
              CallerAbi abi = CallerAbi::Native);

    // Called after each retry's copy, before the next step: the caller's other thread at work.
    std::function<void(int retry)> betweenSteps;
    int Retries() const { return m_retries; }
    // Every step's in spans, in order.
    const std::vector<std::vector<CallerSpan>>& Steps() const { return m_steps; }

  private:
    CallerMemory& m_memory;
    int m_retries = 0;
    std::vector<std::vector<CallerSpan>> m_steps;
};

template <typename T>
std::uint64_t AddressOf(const T* pointer) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace vorn::i2cd
