// The fixture of the i2c-dev tests: a board, a client, the wire.
#include "tests/i2cdev/BoardClient.h"

#include <algorithm>
#include <sstream>

namespace vorn::i2cdev {

// Sets up the simulated board and client for the i2c-dev tests and turns the board's log into a
// short text they can compare. The constructor, Wire and FillRam each end by clearing the log, so
// a later Wire call shows only what was sent in between.
sim::SimConfig WithTenBitClock(sim::SimConfig config) {
    config.tenBitDevices.push_back({"rtc", kTenBitRtc});
    return config;
}

std::string WireOf(const std::vector<std::string>& logLines) {
    std::string wire;
    for (const std::string& line : logLines) {
        std::istringstream words(line);
        std::string kind;
        std::string code;
        std::string argument;
        if (!(words >> kind >> code >> argument) || kind != "cmd") {
            continue;
        }
        // "cmd a1 d0" becomes "Wd0" and "cmd a2 01" becomes "R+". An unlisted code keeps its place
        // as "?" and the code, so it upsets a comparison instead of vanishing.
        std::string token = code == "a0"   ? "S"
                            : code == "a1" ? "W" + argument
                            : code == "a2" ? (argument == "01" ? "R+" : "R-")
                            : code == "a3" ? "P"
                            : code == "a4" ? "X"
                                           : "?" + code;
        wire += (wire.empty() ? "" : " ") + token;
    }
    return wire;
}

// ASSERT macros cannot be used in a constructor, so the throw is what keeps a test from running on
// with a null client.
BoardClient::BoardClient(sim::SimConfig config)
    : m_honestBoard(config.commandFault == sim::CommandFault::None), m_sim(std::move(config)) {
    BoardOpening opening;
    m_client = Client::Open(Request(), opening);
    EXPECT_NE(m_client, nullptr) << opening.reason;
    if (!m_client) {
        throw std::runtime_error("no board: " + opening.reason);
    }
    m_sim.ClearLog();
}

std::string BoardClient::Wire() {
    const std::vector<std::string> lines = m_sim.LogLines();
    // Every read, however it ended, let the device go before the stop.
    if (m_honestBoard) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "stop-while-sending"), 0);
    }
    std::string wire = WireOf(lines);
    m_sim.ClearLog();
    return wire;
}

// {0x11, 0x22} goes out as 08 11 22, then 08 alone resets the pointer. A failed ASSERT leaves only
// this function, not the calling test.
void BoardClient::FillRam(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out{kRam};
    out.insert(out.end(), bytes.begin(), bytes.end());
    i2c_msg message{kRtc, 0, static_cast<__u16>(out.size()), out.data()};
    i2c_rdwr_ioctl_data transfer{&message, 1};
    std::string why;
    ASSERT_EQ(m_client->Rdwr(transfer, &why), 1) << why;
    // The clock's pointer back at the start of what was written.
    i2c_msg pointer{kRtc, 0, 1, out.data()};
    i2c_rdwr_ioctl_data point{&pointer, 1};
    ASSERT_EQ(m_client->Rdwr(point, &why), 1) << why;
    m_sim.ClearLog();
}

int Smbus(Client& client, std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
          i2c_smbus_data* data) {
    i2c_smbus_ioctl_data call{readWrite, command, size, data};
    return client.Ioctl(I2C_SMBUS, reinterpret_cast<unsigned long>(&call));
}

}  // namespace vorn::i2cdev
