// A simulated board with one i2c-dev client open on it, and the wire read back from its log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "i2cdev/Client.h"
#include "sim/SimConfig.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::i2cdev {

// The simulator's real-time clock: its RAM (0x08..0x3f) keeps what is written at once.
inline constexpr std::uint16_t kRtc = 0x68;
inline constexpr std::uint8_t kRam = 0x08;
inline constexpr std::uint16_t kEeprom = 0x50;
inline constexpr std::uint16_t kNobody = 0x51;
// A second clock at a 10-bit address, for the configurations that place one.
inline constexpr std::uint16_t kTenBitRtc = 0x2A5;

sim::SimConfig WithTenBitClock(sim::SimConfig config = {});

// The commands the board received, as wire tokens: S (start), Wxx (byte written), R+ (read with
// acknowledge), R- (without), P (stop), X (reset).
std::string WireOf(const std::vector<std::string>& logLines);

class BoardClient {
  public:
    explicit BoardClient(sim::SimConfig config = WithTenBitClock());

    Client& OpenClient() { return *m_client; }
    test::RunningSim& Sim() { return m_sim; }
    BoardRequest Request() const { return {m_sim.SlavePath(), {}}; }
    // The wire since the last call. On a board without faults, a stop while a device was still
    // sending fails the test (a faulty board's NACK may hide a device that did acknowledge).
    std::string Wire();
    // Puts bytes into the clock's RAM from kRam on and its pointer back to kRam, with the wire
    // it takes forgotten.
    void FillRam(const std::vector<std::uint8_t>& bytes);

  private:
    bool m_honestBoard;  // no command fault: the board's answers are what its devices did
    test::PortEnvironment m_ports;
    test::RunningSim m_sim;
    std::unique_ptr<Client> m_client;
};

// One I2C_SMBUS call on the client's selected address; the result, data in and out.
int Smbus(Client& client, std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
          i2c_smbus_data* data);

}  // namespace vorn::i2cdev
