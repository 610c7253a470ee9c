// The simulated 2-Wire bus.
#include "sim/Bus.h"

namespace vorn::sim {

namespace {

bool IsTenBitFirstByte(std::uint8_t byte) {
    return (byte & kTenBitPrefixMask) == kTenBitPrefix;
}

// Bits 9..8 of a 10-bit address, from its first address byte 11110xxR.
std::uint16_t TenBitHigh(std::uint8_t firstByte) {
    return static_cast<std::uint16_t>((firstByte & ~kTenBitPrefixMask) >> 1);
}

}  // namespace

bool Bus::Attach(std::uint8_t address, std::unique_ptr<Device> device) {
    if ((address & kReadBit) != 0 || devices_.contains(address) ||
        (IsTenBitFirstByte(address) && HasTenBitDevices(address))) {
        return false;
    }
    devices_.emplace(address, std::move(device));
    return true;
}

bool Bus::AttachTenBit(std::uint16_t address, std::unique_ptr<Device> device) {
    if (address > kMaxTenBitAddress || tenBitDevices_.contains(address) ||
        devices_.contains(TenBitFirstByte(address))) {
        return false;
    }
    tenBitDevices_.emplace(address, std::move(device));
    return true;
}

bool Bus::HasTenBitDevices(std::uint8_t firstByte) const {
    const std::uint16_t high = TenBitHigh(firstByte);
    const auto first =
        tenBitDevices_.lower_bound(static_cast<std::uint16_t>(high << kTenBitHighShift));
    return first != tenBitDevices_.end() && (first->first >> kTenBitHighShift) == high;
}

void Bus::EndTransaction(bool stop) {
    if (selected_ != nullptr) {
        selected_->End(stop);
    }
    selected_ = nullptr;
}

void Bus::Start() {
    EndTransaction(false);
    phase_ = Phase::kAddress;
}

bool Bus::SelectSevenBit(std::uint8_t byte) {
    const auto found = devices_.find(static_cast<std::uint8_t>(byte & kAddressMask));
    const bool read = (byte & kReadBit) != 0;
    if (found == devices_.end() || !found->second->Select(read)) {
        phase_ = Phase::kUnaddressed;
        return false;
    }
    selected_ = found->second.get();
    phase_ = read ? Phase::kReading : Phase::kWriting;
    return true;
}

bool Bus::SelectTenBitFirst(std::uint8_t byte) {
    if ((byte & kReadBit) == 0) {
        // Every device with these high bits acknowledges; the low byte picks one of them.
        lastTenBit_.reset();
        tenBitFirst_ = byte;
        phase_ = Phase::kTenBitLow;
        return true;
    }
    const auto found = lastTenBit_ && TenBitFirstByte(*lastTenBit_) == (byte & kAddressMask)
                           ? tenBitDevices_.find(*lastTenBit_)
                           : tenBitDevices_.end();
    if (found == tenBitDevices_.end() || !found->second->Select(true)) {
        phase_ = Phase::kUnaddressed;
        return false;
    }
    selected_ = found->second.get();
    phase_ = Phase::kReading;
    return true;
}

bool Bus::SelectTenBitLow(std::uint8_t low) {
    const auto address =
        static_cast<std::uint16_t>(TenBitHigh(tenBitFirst_) << kTenBitHighShift | low);
    const auto found = tenBitDevices_.find(address);
    if (found == tenBitDevices_.end() || !found->second->Select(false)) {
        phase_ = Phase::kUnaddressed;
        return false;
    }
    selected_ = found->second.get();
    lastTenBit_ = address;
    phase_ = Phase::kWriting;
    return true;
}

bool Bus::Write(std::uint8_t byte) {
    switch (phase_) {
        case Phase::kAddress:
            if (IsTenBitFirstByte(byte) && HasTenBitDevices(byte)) {
                return SelectTenBitFirst(byte);
            }
            // Any other address after a repeated start: the 10-bit device is no longer addressed.
            lastTenBit_.reset();
            return SelectSevenBit(byte);
        case Phase::kTenBitLow:
            return SelectTenBitLow(byte);
        case Phase::kWriting:
            return selected_->Write(byte);
        default:
            // Nobody listens: idle, no device addressed, or the addressed device is sending.
            return false;
    }
}

std::uint8_t Bus::Read(bool ack) {
    if (phase_ != Phase::kReading) {
        return kReleasedBus;
    }
    const std::uint8_t byte = selected_->Read();
    if (!ack) {
        // The master's NACK ends the read: the device releases the line until the next start.
        phase_ = Phase::kUnaddressed;
    }
    return byte;
}

void Bus::Stop() {
    EndTransaction(true);
    lastTenBit_.reset();
    phase_ = Phase::kIdle;
}

void Bus::Reset() {
    for (auto& [address, device] : devices_) {
        device->Reset();
    }
    for (auto& [address, device] : tenBitDevices_) {
        device->Reset();
    }
    selected_ = nullptr;
    lastTenBit_.reset();
    phase_ = Phase::kIdle;
}

}  // namespace vorn::sim
