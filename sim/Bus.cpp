// The simulated 2-Wire bus.
#include "sim/Bus.h"

#include <utility>

#include "base/HexText.h"

namespace vorn::sim {

namespace {

// Routes bus traffic to the attached devices through a phase that decides what the next byte
// means. Start opens the address phase, Write then takes its byte as an address, as the low half
// of a 10-bit address or as data, and Read delivers bytes only while a device is sending. The maps
// own the devices and m_selected merely points into them; it is set whenever the phase is Writing
// or Reading.
bool IsTenBitFirstByte(std::uint8_t byte) {
    return (byte & kTenBitPrefixMask) == kTenBitPrefix;
}

// Bits 9..8 of a 10-bit address, from its first address byte 11110xxR.
std::uint16_t TenBitHigh(std::uint8_t firstByte) {
    // The shift drops the read bit: 0xF5 leaves 0x05 after the mask and gives 2.
    return static_cast<std::uint16_t>((firstByte & ~kTenBitPrefixMask) >> 1);
}

}  // namespace

bool Bus::Attach(std::uint8_t address, std::unique_ptr<Device> device) {
    // A plain device at 0xF4 would clash with the 10-bit devices 0x200 to 0x2FF, whose first
    // address byte is the same.
    if ((address & kReadBit) != 0 || m_devices.contains(address) ||
        (IsTenBitFirstByte(address) && HasTenBitDevices(address))) {
        return false;
    }
    m_devices.emplace(address, std::move(device));
    return true;
}

bool Bus::AttachTenBit(std::uint16_t address, std::unique_ptr<Device> device) {
    if (address > kMaxTenBitAddress || m_tenBitDevices.contains(address) ||
        m_devices.contains(TenBitFirstByte(address))) {
        return false;
    }
    m_tenBitDevices.emplace(address, std::move(device));
    return true;
}

bool Bus::HasTenBitDevices(std::uint8_t firstByte) const {
    const std::uint16_t high = TenBitHigh(firstByte);
    const auto first =
        m_tenBitDevices.lower_bound(static_cast<std::uint16_t>(high << kTenBitHighShift));
    // The map is sorted, so one lookup is enough: for high bits 2 the search starts at 0x200;
    // finding 0x250 is a match, finding 0x310 means there is none.
    return first != m_tenBitDevices.end() && (first->first >> kTenBitHighShift) == high;
}

void Bus::EndTransaction(bool stop) {
    if (m_selected != nullptr) {
        m_selected->End(stop);
        if (std::string note = m_selected->TakeNote(); !note.empty()) {
            m_notes.push_back(NameOf(m_selected) + ": " + note);
        }
    }
    m_selected = nullptr;
}

std::string Bus::NameOf(const Device* device) const {
    for (const auto& [address, attached] : m_devices) {
        if (attached.get() == device) {
            return base::HexDigits(address, 2);
        }
    }
    for (const auto& [address, attached] : m_tenBitDevices) {
        if (attached.get() == device) {
            return base::HexDigits(address, 3);
        }
    }
    return "?";
}

std::vector<std::string> Bus::TakeNotes() {
    return std::exchange(m_notes, {});
}

void Bus::Start() {
    // m_lastTenBit is left alone here, since a 10-bit read after a repeated start depends on it.
    EndTransaction(false);
    m_phase = Phase::Address;
}

bool Bus::SelectSevenBit(std::uint8_t byte) {
    // Devices are keyed by their write address, so 0xA1 finds the one at 0xA0.
    const auto found = m_devices.find(static_cast<std::uint8_t>(byte & kAddressMask));
    const bool read = (byte & kReadBit) != 0;
    if (found == m_devices.end() || !found->second->Select(read)) {
        m_phase = Phase::Unaddressed;
        return false;
    }
    m_selected = found->second.get();
    m_phase = read ? Phase::Reading : Phase::Writing;
    return true;
}

bool Bus::SelectTenBitFirst(std::uint8_t byte) {
    if ((byte & kReadBit) == 0) {
        // Every device with these high bits acknowledges; the low byte picks one of them.
        m_lastTenBit.reset();
        m_tenBitFirst = byte;
        m_phase = Phase::TenBitLow;
        return true;
    }
    // After 0x250 was addressed in full, 0xF5 matches its first byte 0xF4 and selects it for
    // reading; other high bits, or no full address since the last stop, select nothing.
    const auto found = m_lastTenBit && TenBitFirstByte(*m_lastTenBit) == (byte & kAddressMask)
                           ? m_tenBitDevices.find(*m_lastTenBit)
                           : m_tenBitDevices.end();
    if (found == m_tenBitDevices.end() || !found->second->Select(true)) {
        m_phase = Phase::Unaddressed;
        return false;
    }
    m_selected = found->second.get();
    m_phase = Phase::Reading;
    return true;
}

bool Bus::SelectTenBitLow(std::uint8_t low) {
    // First byte 0xF4 and low byte 0x50 give 0x250.
    const auto address =
        static_cast<std::uint16_t>(TenBitHigh(m_tenBitFirst) << kTenBitHighShift | low);
    const auto found = m_tenBitDevices.find(address);
    if (found == m_tenBitDevices.end() || !found->second->Select(false)) {
        m_phase = Phase::Unaddressed;
        return false;
    }
    m_selected = found->second.get();
    // Remembered only once the device has accepted, so a refused address cannot be read by the
    // short form.
    m_lastTenBit = address;
    m_phase = Phase::Writing;
    return true;
}

bool Bus::Write(std::uint8_t byte) {
    switch (m_phase) {
        case Phase::Address:
            // Without a 10-bit device behind it, a byte such as 0xF4 is looked up as an ordinary
            // address.
            if (IsTenBitFirstByte(byte) && HasTenBitDevices(byte)) {
                return SelectTenBitFirst(byte);
            }
            // Any other address after a repeated start: the 10-bit device is no longer addressed.
            m_lastTenBit.reset();
            return SelectSevenBit(byte);
        case Phase::TenBitLow:
            return SelectTenBitLow(byte);
        case Phase::Writing:
            return m_selected->Write(byte);
        default:
            // Nobody listens: idle, no device addressed, or the addressed device is sending.
            return false;
    }
}

std::uint8_t Bus::Read(bool ack) {
    if (m_phase != Phase::Reading) {
        return kReleasedBus;
    }
    const std::uint8_t byte = m_selected->Read();
    // m_selected stays set, so the device still gets its End at the next start or stop.
    if (!ack) {
        // The master's NACK ends the read: the device releases the line until the next start.
        m_phase = Phase::Unaddressed;
    }
    return byte;
}

bool Bus::Stop() {
    const bool released = m_phase != Phase::Reading;
    EndTransaction(true);
    m_lastTenBit.reset();
    m_phase = Phase::Idle;
    return released;
}

bool Bus::Sending() const {
    return m_phase == Phase::Reading;
}

void Bus::Reset() {
    // The selected device is reset like the others and gets no End call; all devices stay
    // attached.
    for (auto& [address, device] : m_devices) {
        device->Reset();
    }
    for (auto& [address, device] : m_tenBitDevices) {
        device->Reset();
    }
    m_selected = nullptr;
    m_lastTenBit.reset();
    m_phase = Phase::Idle;
}

}  // namespace vorn::sim
