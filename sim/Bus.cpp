// The simulated 2-Wire bus.
#include "sim/Bus.h"

namespace vorn::sim {

bool Bus::Attach(std::uint8_t address, std::unique_ptr<Device> device) {
    if ((address & kReadBit) != 0 || devices_.contains(address)) {
        return false;
    }
    devices_.emplace(address, std::move(device));
    return true;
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

bool Bus::Write(std::uint8_t byte) {
    switch (phase_) {
        case Phase::kAddress: {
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
    phase_ = Phase::kIdle;
}

void Bus::Reset() {
    for (auto& [address, device] : devices_) {
        device->Reset();
    }
    selected_ = nullptr;
    phase_ = Phase::kIdle;
}

}  // namespace vorn::sim
