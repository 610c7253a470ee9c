// The pretend kernel's copies and limits.
#include "tests/i2cd/CuseKernel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vorn::i2cd {
namespace {

// Plays the retry loop of a CUSE ioctl: the answer names spans, their bytes are copied in from
// CallerMemory, and the answer is asked again until it gives a result. Every copy is checked
// against the blocks handed out, so a bad pointer becomes EFAULT and not a crash. Input is fetched
// afresh at each retry, and output is written only with the final answer.
constexpr int kRunaway = 16;  // the real kernel retries for ever; a test fails instead

std::size_t Total(const std::vector<CallerSpan>& spans) {
    std::size_t total = 0;
    for (const CallerSpan& span : spans) {
        total += span.length;
    }
    return total;
}

std::uint8_t* At(std::uint64_t address) {
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

}  // namespace

CallerMemory::~CallerMemory() {
    for (const Region& region : m_regions) {
        ::munmap(region.base, region.length);
    }
}

std::uint8_t* CallerMemory::Block(std::size_t n) {
    // mmap refuses a length of zero, so an empty block still takes one byte and has a real
    // address.
    const std::size_t length = n == 0 ? 1 : n;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (m_low ? MAP_32BIT : 0);
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (base == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Keeps the length asked for, not the whole page, so Mapped refuses bytes past the block's
    // end.
    m_regions.push_back({base, length});
    return static_cast<std::uint8_t*>(base);
}

std::uint64_t CallerMemory::Unmapped() const {
    // A page that stays reserved and inaccessible for the process's life.
    static void* const hole =
        ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    return AddressOf(static_cast<const std::uint8_t*>(hole)) + 16;
}

bool CallerMemory::Mapped(std::uint64_t address, std::size_t length) const {
    for (const Region& region : m_regions) {
        const std::uint64_t base = AddressOf(static_cast<const std::uint8_t*>(region.base));
        // Compares by subtraction, since address + length could wrap. In an 8-byte block, offset 4
        // with length 4 passes and length 5 does not.
        if (address >= base && address - base <= region.length &&
            length <= region.length - (address - base)) {
            return true;
        }
    }
    return false;
}

int CuseKernel::Ioctl(BusCalls& bus, unsigned int cmd, std::uint64_t arg, CallerAbi abi) {
    std::vector<std::uint8_t> in;
    std::vector<CallerSpan> out;
    m_retries = 0;
    m_steps.clear();
    for (;;) {
        // The first step has no input and no room for output, so an answer that needs either must
        // ask for a retry.
        const IoctlAnswer answer = AnswerIoctl(bus, cmd, arg, in, Total(out), abi);
        if (!answer.retry) {
            if (answer.result < 0) {
                return answer.result;
            }
            if (answer.data.size() > Total(out)) {
                return -EIO;  // more than the room offered: the kernel refuses the reply
            }
            std::size_t offset = 0;
            for (const CallerSpan& span : out) {
                // Fills the spans in order until the data runs out: 6 bytes into spans of 4 and 8
                // go as 4 and 2.
                const std::size_t n = std::min(span.length, answer.data.size() - offset);
                if (!m_memory.Mapped(span.address, n)) {
                    return -EFAULT;
                }
                std::memcpy(At(span.address), answer.data.data() + offset, n);
                offset += n;
            }
            return answer.result;
        }
        if (++m_retries > kRunaway) {
            ADD_FAILURE() << "the answer asks again and again";
            return -ELOOP;
        }
        // The limits are checked before anything is copied or the step is recorded.
        if (answer.in.size() + answer.out.size() > kCuseMaxSpans ||
            Total(answer.in) > kCuseMaxBytes || Total(answer.out) > kCuseMaxBytes) {
            return -ENOMEM;
        }
        m_steps.push_back(answer.in);
        in.clear();
        for (const CallerSpan& span : answer.in) {
            if (!m_memory.Mapped(span.address, span.length)) {
                return -EFAULT;
            }
            in.insert(in.end(), At(span.address), At(span.address) + span.length);
        }
        out = answer.out;
        // Runs after the copy, so a change made here reaches the answer only if a later retry
        // fetches those bytes again.
        if (betweenSteps) {
            betweenSteps(m_retries);
        }
    }
}

}  // namespace vorn::i2cd
