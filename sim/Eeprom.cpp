// A 256-byte serial EEPROM with 8-byte pages and a self-timed write cycle.
#include "sim/Eeprom.h"

#include <memory>
#include <utility>

#include "base/HexText.h"
#include "sim/DeviceKinds.h"
#include "sim/SimConfig.h"
#include "sim/SimOptions.h"

namespace vorn::sim {

namespace {
constexpr std::uint8_t kPageOffsetMask = kEepromPageSize - 1;
constexpr std::uint8_t kPageBaseMask = static_cast<std::uint8_t>(~kPageOffsetMask);

// A real EEPROM takes 5 to 10 ms; a minute is far beyond any part's and fits every clock.
constexpr NumberRange<double> kWriteCycleRange{"milliseconds", 0, 60'000};

const OptionRegistration kWriteCycleOption{
    {"--write-cycle-ms", "MS", OptionSection::Devices, "EEPROM write cycle, 0 to 60000 (default 5)",
     [](SimConfig& config, std::string_view value) {
         return WithNumber(value, kWriteCycleRange, [&](double ms) {
             config.kindSettings.Of<EepromSettings>().writeCycle =
                 std::chrono::round<std::chrono::microseconds>(
                     std::chrono::duration<double, std::milli>(ms));
         });
     }}};

const DeviceKindRegistration kKind{
    {"eeprom", "256-byte EEPROM, 8-byte pages, busy (NACK) during its write cycle",
     [](const DeviceSetting& setting) -> std::unique_ptr<Device> {
         return std::make_unique<Eeprom>(
             setting.clock, setting.config.kindSettings.Of<EepromSettings>().writeCycle);
     }}};
}  // namespace

Eeprom::Eeprom(const Clock& clock, std::chrono::microseconds writeCycle)
    : m_clock(clock), m_writeCycle(writeCycle) {
    m_memory.fill(kEepromErased);
}

bool Eeprom::Select(bool read) {
    if (m_clock.Now() < m_busyUntil) {
        // Busy programming its cells: it ignores its address, which is how masters poll it.
        return false;
    }
    m_expectWordAddress = !read;
    return true;
}

bool Eeprom::Write(std::uint8_t byte) {
    if (m_expectWordAddress) {
        m_pointer = byte;
        m_expectWordAddress = false;
        return true;
    }
    // Within a page write the address counter rolls over inside the page.
    const std::uint8_t offset = m_pointer & kPageOffsetMask;
    m_page[offset] = byte;
    m_pageWritten[offset] = true;
    m_pending = true;
    m_pointer =
        static_cast<std::uint8_t>((m_pointer & kPageBaseMask) | ((offset + 1) & kPageOffsetMask));
    return true;
}

std::uint8_t Eeprom::Read() {
    // The counter runs over the whole array and wraps from the last byte to the first.
    return m_memory[m_pointer++];
}

void Eeprom::End(bool stop) {
    if (!stop || !m_pending) {
        // A repeated start in the middle of a page write aborts it.
        DropPending();
        return;
    }
    const std::size_t base = m_pointer & kPageBaseMask;
    for (std::size_t offset = 0; offset < kEepromPageSize; ++offset) {
        if (m_pageWritten[offset]) {
            m_memory[base + offset] = m_page[offset];
        }
    }
    DropPending();
    m_busyUntil = m_clock.Now() + m_writeCycle;
    // The page read back from the array: a page stored in part shows its old bytes beside
    // the new ones.
    m_note = "stored page " + base::HexDigits(static_cast<unsigned>(base), 2) + ":";
    for (std::size_t offset = 0; offset < kEepromPageSize; ++offset) {
        m_note += " " + base::HexDigits(m_memory[base + offset], 2);
    }
}

std::string Eeprom::TakeNote() {
    return std::exchange(m_note, {});
}

void Eeprom::Reset() {
    DropPending();
    m_expectWordAddress = false;
}

void Eeprom::DropPending() {
    m_pageWritten.fill(false);
    m_pending = false;
}

}  // namespace vorn::sim
