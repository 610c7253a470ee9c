// The opens of the node on the daemon's board: each keeps its own settings, a board that goes
// makes every call fail with EIO at once and is found again on the same port, its opens carry
// on with their settings, and the end gives the board back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "i2cd/DaemonBoard.h"
#include "i2cd/OpenFile.h"
#include "tests/i2cdev/BoardClient.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::i2cd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using i2cdev::kEeprom;
using i2cdev::kRam;
using i2cdev::kRtc;
using i2cdev::WireOf;

// A board behind a link of the test's own, so that a board "plugged in again" (a new simulator,
// another pseudo-terminal) is on the same port.
class PluggedBoard {
  public:
    PluggedBoard() : m_link(fs::path(m_ports.LockDir()) / "board") { Plug(); }

    void Plug() {
        m_sim = std::make_unique<test::RunningSim>();
        fs::remove(m_link);
        fs::create_symlink(m_sim->SlavePath(), m_link);
    }
    void Unplug() { m_sim.reset(); }
    test::RunningSim& Sim() { return *m_sim; }
    std::string Port() const { return m_link.string(); }
    std::string Wire() {
        std::string wire = WireOf(m_sim->LogLines());
        m_sim->ClearLog();
        return wire;
    }

  private:
    test::PortEnvironment m_ports;
    fs::path m_link;
    std::unique_ptr<test::RunningSim> m_sim;
};

class DaemonBoardTest : public testing::Test {
  protected:
    DaemonBoardTest()
        : m_board({m_plugged.Port(), {}}, [this](const std::string& line) {
              std::lock_guard lock(m_linesMutex);
              m_lines.push_back(line);
          }) {}

    void SetUp() override {
        i2cdev::BoardOpening opening;
        ASSERT_TRUE(m_board.Take(opening)) << opening.reason;
        m_plugged.Sim().ClearLog();
    }

    std::vector<std::string> Lines() {
        std::lock_guard lock(m_linesMutex);
        return m_lines;
    }

    static int ReadByte(OpenFile& file, std::uint8_t reg, std::uint8_t& value) {
        i2c_smbus_data data{};
        const i2c_smbus_ioctl_data call{I2C_SMBUS_READ, reg, I2C_SMBUS_BYTE_DATA, &data};
        const int result = file.Smbus(call);
        value = data.byte;
        return result;
    }

    bool WaitUntilPresent(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_board.Present() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
        return m_board.Present();
    }

    PluggedBoard m_plugged;
    std::mutex m_linesMutex;
    std::vector<std::string> m_lines;
    DaemonBoard m_board;
};

TEST_F(DaemonBoardTest, EachOpenKeepsItsOwnAddress) {
    OpenFile clock(m_board);
    OpenFile eeprom(m_board);
    ASSERT_EQ(clock.Setting(I2C_SLAVE, kRtc), 0);
    ASSERT_EQ(eeprom.Setting(I2C_SLAVE, kEeprom), 0);
    std::uint8_t value = 0;
    EXPECT_EQ(ReadByte(clock, kRam, value), 0);
    EXPECT_EQ(ReadByte(eeprom, 0, value), 0);
    EXPECT_EQ(ReadByte(clock, kRam, value), 0);
    EXPECT_EQ(m_plugged.Wire(), "S Wd0 W08 S Wd1 R- P S Wa0 W00 S Wa1 R- P S Wd0 W08 S Wd1 R- P");
}

TEST_F(DaemonBoardTest, AGoneBoardFailsEveryCallAtOnceAndComesBack) {
    OpenFile file(m_board);
    ASSERT_EQ(file.Setting(I2C_SLAVE, kRtc), 0);
    const std::uint8_t write[] = {kRam, 0x3C};
    ASSERT_EQ(file.Write(write, sizeof write), 2);

    m_plugged.Unplug();
    std::uint8_t value = 0;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadByte(file, kRam, value), -EIO);
    EXPECT_FALSE(m_board.Present());
    // Once the loss is known, nothing waits for the board.
    const auto lost = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadByte(file, kRam, value), -EIO);
    EXPECT_EQ(file.Setting(I2C_SLAVE, kEeprom), -EIO);
    EXPECT_EQ(file.Write(write, sizeof write), -EIO);
    EXPECT_EQ(m_board.OpenClient(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - lost, 100ms);
    EXPECT_LT(lost - before, 5s);

    m_plugged.Plug();
    ASSERT_TRUE(WaitUntilPresent(10s));
    m_plugged.Sim().ClearLog();
    // The same open, its address kept (the setting refused while away is not taken).
    EXPECT_EQ(ReadByte(file, kRam, value), 0);
    EXPECT_EQ(m_plugged.Wire(), "S Wd0 W08 S Wd1 R- P");
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("is gone"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("is back on " + m_plugged.Port()), std::string::npos) << lines[1];
}

TEST_F(DaemonBoardTest, StopGivesTheBoardBack) {
    OpenFile file(m_board);
    ASSERT_EQ(file.Setting(I2C_SLAVE, kRtc), 0);
    m_board.Stop();
    std::uint8_t value = 0;
    EXPECT_EQ(ReadByte(file, kRam, value), -EIO);
    // The port and its lock are free: another program takes the board.
    i2cdev::BoardOpening opening;
    std::unique_ptr<i2cdev::Client> other = i2cdev::Client::Open({m_plugged.Port(), {}}, opening);
    EXPECT_NE(other, nullptr) << opening.reason;
}

TEST_F(DaemonBoardTest, AStopWhileAwayEndsTheSearch) {
    OpenFile file(m_board);
    m_plugged.Unplug();
    std::uint8_t value = 0;
    ASSERT_EQ(ReadByte(file, kRam, value), -EIO);
    const auto before = std::chrono::steady_clock::now();
    m_board.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_FALSE(m_board.Present());
}

}  // namespace
}  // namespace vorn::i2cd
