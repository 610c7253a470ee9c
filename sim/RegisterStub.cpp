// A chip as the kernel's i2c-stub makes one: 256 byte registers and an address pointer.
#include "sim/RegisterStub.h"

#include <memory>

#include "sim/DeviceKinds.h"

namespace vorn::sim {

namespace {
const DeviceKindRegistration kKind{
    {"stub", "256 registers from 0 and a pointer, as the chips of the kernel's i2c-stub",
     [](const DeviceSetting&) -> std::unique_ptr<Device> {
         return std::make_unique<RegisterStub>();
     }}};

// Wraps at the end: 16 gives 17, and 255 gives 0.
std::uint8_t After(std::size_t reg) { return static_cast<std::uint8_t>((reg + 1) % kStubRegisters); }
}  // namespace

bool RegisterStub::Select(bool read) {
    if (!read) {
        m_phase = Phase::Address;
        m_pointerBefore = m_pointer;
        m_count = 0;
        return true;
    }
    // RegisterChosen holds only when End(false) has just closed a write of the register byte
    // alone, so a read in any other phase starts at the pointer.
    m_readAtRegister = m_phase == Phase::RegisterChosen;
    m_readFrom = m_readAtRegister ? m_register : m_pointer;
    m_phase = Phase::Reading;
    m_count = 0;
    return true;
}

bool RegisterStub::Write(std::uint8_t byte) {
    if (m_phase == Phase::Address) {
        m_register = byte;
        m_phase = Phase::Data;
        return true;
    }
    // Dropped bytes count too: two bytes sent to register 255 store one, yet End sees a count of 2
    // and treats them as a multi-byte write.
    const std::size_t reg = m_register + m_count++;
    if (reg < kStubRegisters) {
        m_registers[reg] = byte;
    }
    return true;
}

std::uint8_t RegisterStub::Read() {
    const std::size_t reg = m_readFrom + m_count++;
    return reg < kStubRegisters ? m_registers[reg] : 0;
}

void RegisterStub::End(bool stop) {
    switch (m_phase) {
        case Phase::Data:
            if (m_count == 0) {
                // The register alone: the pointer goes there, whether a read follows or not.
                m_pointer = m_register;
                m_phase = stop ? Phase::Idle : Phase::RegisterChosen;
                return;
            }
            m_pointer = m_count == 1 ? After(m_register) : m_pointerBefore;
            break;
        case Phase::Reading:
            if (!m_readAtRegister) {
                m_pointer = static_cast<std::uint8_t>((m_readFrom + m_count) % kStubRegisters);
            } else if (m_count == 1) {
                m_pointer = After(m_register);
            } else if (m_count > 1) {
                // The lone register byte before this read already moved m_pointer to the register,
                // so a multi-byte read has to put back the value that Select saved.
                m_pointer = m_pointerBefore;
            }
            break;
        default:
            break;
    }
    m_phase = Phase::Idle;
}

// Registers and pointer survive; only the transaction is forgotten, so a read that follows starts
// at the pointer.
void RegisterStub::Reset() { m_phase = Phase::Idle; }

}  // namespace vorn::sim
