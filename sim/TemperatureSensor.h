// A digital temperature sensor: a pointer register selecting temperature, configuration and limits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/Device.h"

namespace vorn::sim {

inline constexpr std::uint8_t kSensorTemperature = 0;
inline constexpr std::uint8_t kSensorConfiguration = 1;
inline constexpr std::uint8_t kSensorHysteresis = 2;
inline constexpr std::uint8_t kSensorOverTemperature = 3;
inline constexpr std::size_t kSensorRegisterCount = 4;

inline constexpr double kDefaultTemperature = 25.0;
inline constexpr double kDefaultHysteresis = 75.0;
inline constexpr double kDefaultOverTemperature = 80.0;
inline constexpr double kSensorMinimum = -55.0;
inline constexpr double kSensorMaximum = 125.0;

// The kind's settings in the board's configuration (SimConfig::kindSettings), which
// --temperature sets.
struct TemperatureSensorSettings {
    double temperature = kDefaultTemperature;
};

// A temperature as the sensor's 16-bit register holds it: 9-bit two's complement, 0.5 °C steps,
// left-aligned (the low 7 bits are zero).
std::uint16_t TemperatureRegister(double celsius);

class TemperatureSensor final : public Device {
  public:
    explicit TemperatureSensor(double celsius);

    bool Select(bool read) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void End(bool stop) override;
    void Reset() override;

  private:
    static bool IsWide(std::uint8_t reg) { return reg != kSensorConfiguration; }
    std::uint8_t ByteOf(std::uint8_t reg, int index) const;

    std::array<std::uint16_t, kSensorRegisterCount> m_registers{};
    std::uint8_t m_pointer = kSensorTemperature;
    bool m_expectPointer = false;
    int m_byteIndex = 0;  // which byte of the pointed register comes next
};

}  // namespace vorn::sim
