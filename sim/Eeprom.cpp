// A 256-byte serial EEPROM with 8-byte pages and a self-timed write cycle.
#include "sim/Eeprom.h"

namespace vorn::sim {

namespace {
constexpr std::uint8_t kPageOffsetMask = kEepromPageSize - 1;
constexpr std::uint8_t kPageBaseMask = static_cast<std::uint8_t>(~kPageOffsetMask);
}  // namespace

Eeprom::Eeprom(const Clock& clock, std::chrono::microseconds writeCycle)
    : clock_(clock), writeCycle_(writeCycle) {
    memory_.fill(kEepromErased);
}

bool Eeprom::Select(bool read) {
    if (clock_.Now() < busyUntil_) {
        // Busy programming its cells: it ignores its address, which is how masters poll it.
        return false;
    }
    expectWordAddress_ = !read;
    return true;
}

bool Eeprom::Write(std::uint8_t byte) {
    if (expectWordAddress_) {
        pointer_ = byte;
        expectWordAddress_ = false;
        return true;
    }
    // Within a page write the address counter rolls over inside the page.
    const std::uint8_t offset = pointer_ & kPageOffsetMask;
    page_[offset] = byte;
    pageWritten_[offset] = true;
    pending_ = true;
    pointer_ =
        static_cast<std::uint8_t>((pointer_ & kPageBaseMask) | ((offset + 1) & kPageOffsetMask));
    return true;
}

std::uint8_t Eeprom::Read() {
    // The counter runs over the whole array and wraps from the last byte to the first.
    return memory_[pointer_++];
}

void Eeprom::End(bool stop) {
    if (!stop || !pending_) {
        // A repeated start in the middle of a page write aborts it.
        DropPending();
        return;
    }
    const std::size_t base = pointer_ & kPageBaseMask;
    for (std::size_t offset = 0; offset < kEepromPageSize; ++offset) {
        if (pageWritten_[offset]) {
            memory_[base + offset] = page_[offset];
        }
    }
    DropPending();
    busyUntil_ = clock_.Now() + writeCycle_;
}

void Eeprom::Reset() {
    DropPending();
    expectWordAddress_ = false;
}

void Eeprom::DropPending() {
    pageWritten_.fill(false);
    pending_ = false;
}

}  // namespace vorn::sim
