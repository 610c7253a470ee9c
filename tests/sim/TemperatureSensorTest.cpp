// The sensor's register encoding and its pointer, driven over the bus.
#include "sim/TemperatureSensor.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/Bus.h"
#include "tests/sim/BusMaster.h"
#include "tests/support/CaseName.h"

namespace vorn::sim {
namespace {

// The 8-bit write address: the 7-bit address 0x48 shifted left by one, with the direction bit 0.
constexpr std::uint8_t kAddress = 0x90;

struct RegisterCase {
    const char* name;
    double celsius;
    // Sixteen bits in two's complement, high byte in whole degrees. The low seven bits are zero,
    // so one step is 0x0080, half a degree: 25.0 is 50 steps, 50 * 0x80 = 0x1900.
    std::uint16_t encoded;
};

// Negative values wrap below 0x10000: -25.0 is -50 steps, 0x10000 - 0x1900 = 0xE700. 24.75 lies
// between two steps, at 49.5, and is expected to give the same register as 25.0.
const RegisterCase kRegisterCases[] = {
    {"Room", 25.0, 0x1900},      {"HalfADegree", 0.5, 0x0080},     {"Zero", 0.0, 0x0000},
    {"MinusHalf", -0.5, 0xFF80}, {"Frost", -25.0, 0xE700},         {"Top", 125.0, 0x7D00},
    {"Bottom", -55.0, 0xC900},   {"QuarterCutOff", 24.75, 0x1900},
};

class TemperatureRegisterTest : public testing::TestWithParam<RegisterCase> {};

TEST_P(TemperatureRegisterTest, EncodesHalfDegreesInTwosComplement) {
    EXPECT_EQ(TemperatureRegister(GetParam().celsius), GetParam().encoded);
}

using vorn::test::PrintTo;
INSTANTIATE_TEST_SUITE_P(Temperatures, TemperatureRegisterTest, testing::ValuesIn(kRegisterCases),
                         vorn::test::CaseName());

// GoogleTest builds a new fixture for each test, so registers and pointer start from power-up
// every time.
class TemperatureSensorTest : public ::testing::Test {
  protected:
    // A negative value with a half degree, so that the sign and the half-degree bit both show in
    // what is read back.
    TemperatureSensorTest() { m_bus.Attach(kAddress, std::make_unique<TemperatureSensor>(-10.5)); }

    // The first byte sets the register pointer and the rest are data for that register, so a write
    // of one byte moves the pointer and changes no register.
    void Write(const std::vector<std::uint8_t>& bytes) {
        test::WriteTransaction(m_bus, kAddress, bytes);
    }
    // Sends no pointer, so it reads whichever register the last write selected.
    std::vector<std::uint8_t> Read(std::size_t count) {
        return test::ReadTransaction(m_bus, kAddress, count);
    }
    Bus m_bus;
};

TEST_F(TemperatureSensorTest, PowersUpPointingAtTheTemperature) {
    EXPECT_EQ(Read(2), (std::vector<std::uint8_t>{0xF5, 0x80}));  // -10.5 °C
}

TEST_F(TemperatureSensorTest, RegistersHoldTheirDefaultsAndSizes) {
    Write({kSensorHysteresis});
    EXPECT_EQ(Read(2), (std::vector<std::uint8_t>{0x4B, 0x00}));  // 75 °C
    Write({kSensorOverTemperature});
    EXPECT_EQ(Read(2), (std::vector<std::uint8_t>{0x50, 0x00}));  // 80 °C
    Write({kSensorConfiguration});
    EXPECT_EQ(Read(2), (std::vector<std::uint8_t>{0x00, 0x00})) << "one byte, repeated";
}

// The second read starts again at the high byte, and a read longer than the register repeats it
// from there.
TEST_F(TemperatureSensorTest, PointerStaysWhereSetAcrossReads) {
    Write({kSensorOverTemperature, 0x5A, 0x80});  // 90.5 °C
    EXPECT_EQ(Read(2), (std::vector<std::uint8_t>{0x5A, 0x80}));
    EXPECT_EQ(Read(4), (std::vector<std::uint8_t>{0x5A, 0x80, 0x5A, 0x80}));
}

TEST_F(TemperatureSensorTest, WritesKeepOnlyTheRegistersBits) {
    // The low byte 0xFF keeps just its top bit: 0x40FF becomes 0x4080, which is 64.5 °C.
    Write({kSensorHysteresis, 0x40, 0xFF});
    Write({kSensorConfiguration, 0x1A});
    // Data for the temperature register must be dropped, yet the write is an ordinary one on the
    // bus. The reads come after all three writes, so they would also show a write that landed in
    // another register.
    Write({kSensorTemperature, 0x00, 0x00});
    Write({kSensorHysteresis});
    EXPECT_EQ(Read(2), (std::vector<std::uint8_t>{0x40, 0x80})) << "low 7 bits read as zero";
    Write({kSensorConfiguration});
    EXPECT_EQ(Read(1), (std::vector<std::uint8_t>{0x1A}));
    Write({kSensorTemperature});
    EXPECT_EQ(Read(2), (std::vector<std::uint8_t>{0xF5, 0x80})) << "the temperature is read-only";
}

}  // namespace
}  // namespace vorn::sim
