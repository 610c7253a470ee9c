// A digital temperature sensor: a pointer register selecting temperature, configuration and limits.
#include "sim/TemperatureSensor.h"

#include <cmath>

#include <memory>

#include "sim/DeviceKinds.h"
#include "sim/SimConfig.h"
#include "sim/SimOptions.h"

namespace vorn::sim {

namespace {

// Models a sensor whose four registers are reached through a pointer, and registers its
// temperature option and device kind. Select starts a transfer and decides whether the first
// written byte is the pointer. Write and Read then share that pointer and a byte index, so a read
// continues at the register last pointed to. End clears the transfer state but keeps pointer and
// registers.
constexpr NumberRange<double> kTemperatureRange{"degrees Celsius", kSensorMinimum, kSensorMaximum};

const OptionRegistration kTemperatureOption{
    {"--temperature", "C", OptionSection::Devices,
     "sensor temperature in 0.5 degree steps, -55 to 125 (default 25.0)",
     [](SimConfig& config, std::string_view value) {
         return WithNumber(value, kTemperatureRange, [&](double celsius) {
             config.kindSettings.Of<TemperatureSensorSettings>().temperature = celsius;
         });
     }}};

const DeviceKindRegistration kKind{
    {"sensor", "temperature sensor: pointer, temperature, config, hysteresis, limit",
     [](const DeviceSetting& setting) -> std::unique_ptr<Device> {
         return std::make_unique<TemperatureSensor>(
             setting.config.kindSettings.Of<TemperatureSensorSettings>().temperature);
     }}};
constexpr double kStepsPerDegree = 2.0;
constexpr int kRegisterShift = 7;  // the 9 significant bits sit at the top of 16
constexpr std::uint8_t kPointerMask = 0x03;
// Only the top bit of the low byte carries data; the rest reads as zero.
constexpr std::uint8_t kLowByteDataMask = 0x80;
}  // namespace

std::uint16_t TemperatureRegister(double celsius) {
    const auto steps = static_cast<int>(std::lround(celsius * kStepsPerDegree));
    // The unsigned shift keeps the two's complement bits of negative steps: 25.0 is step 50 and
    // gives 0x1900, -0.5 is step -1 and gives 0xFF80.
    return static_cast<std::uint16_t>(static_cast<unsigned>(steps) << kRegisterShift);
}

TemperatureSensor::TemperatureSensor(double celsius) {
    m_registers[kSensorTemperature] = TemperatureRegister(celsius);
    m_registers[kSensorHysteresis] = TemperatureRegister(kDefaultHysteresis);
    m_registers[kSensorOverTemperature] = TemperatureRegister(kDefaultOverTemperature);
}

std::uint8_t TemperatureSensor::ByteOf(std::uint8_t reg, int index) const {
    const std::uint16_t value = m_registers[reg];
    if (!IsWide(reg)) {
        return static_cast<std::uint8_t>(value & 0xFF);
    }
    return static_cast<std::uint8_t>(index == 0 ? value >> 8 : value & 0xFF);
}

bool TemperatureSensor::Select(bool read) {
    m_expectPointer = !read;
    m_byteIndex = 0;
    return true;
}

bool TemperatureSensor::Write(std::uint8_t byte) {
    if (m_expectPointer) {
        // Masking keeps the pointer inside the four registers: 0x07 selects register 3.
        m_pointer = byte & kPointerMask;
        m_expectPointer = false;
        m_byteIndex = 0;
        return true;
    }
    std::uint16_t& reg = m_registers[m_pointer];
    if (m_pointer == kSensorTemperature) {
        return true;  // read-only: acknowledged, then ignored
    }
    if (!IsWide(m_pointer)) {
        reg = byte;
    } else if (m_byteIndex == 0) {
        // The high byte comes first and is stored at once, so a write ending here keeps the old
        // low byte.
        reg = static_cast<std::uint16_t>((reg & 0x00FF) | (byte << 8));
    } else {
        reg = static_cast<std::uint16_t>((reg & 0xFF00) | (byte & kLowByteDataMask));
    }
    // Wide registers alternate between high and low, so a third data byte overwrites the high byte
    // again.
    m_byteIndex = IsWide(m_pointer) ? 1 - m_byteIndex : 0;
    return true;
}

std::uint8_t TemperatureSensor::Read() {
    // The pointer does not move: reading on repeats the selected register.
    const std::uint8_t value = ByteOf(m_pointer, m_byteIndex);
    m_byteIndex = IsWide(m_pointer) ? 1 - m_byteIndex : 0;
    return value;
}

void TemperatureSensor::End(bool) {
    m_expectPointer = false;
    m_byteIndex = 0;
}

void TemperatureSensor::Reset() {
    // Registers and pointer survive a reset; only the transfer in progress is forgotten.
    End(true);
}

}  // namespace vorn::sim
