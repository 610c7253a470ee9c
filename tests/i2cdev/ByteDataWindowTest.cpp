// SMBus read byte data with commands in flight (i2cdump's byte mode): the address bytes are
// waited for and the rest runs ahead, and whatever fails, the caller gets what lockstep gives:
// the same result, byte, fault code and words.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/i2cdev/BoardClient.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cdev {
namespace {

using vorn::test::PrintTo;

constexpr char kFellBack[] = "going on one command at a time";
// The EEPROM as it comes: every byte erased.
constexpr std::uint8_t kErased = 0xFF;

struct WindowCase {
    const char* name;
    std::function<sim::SimConfig()> config;
    std::uint16_t address;
    int error;                // 0, or the errno both windows give
    std::string windowedWire;
    bool fellBack = false;    // the board lost a reply: the window says so once
};

struct Outcome {
    int result = 0;
    std::string why;
    int byte = -1;  // -1: nothing written back
    std::string wire;
    std::string stderrText;
};

// A second client of the board at address. The board is the process's own: this open sets the
// window for every client of it.
std::unique_ptr<Client> OpenWithWindow(BoardClient& board, int window, std::uint16_t address) {
    BoardOpening opening;
    std::unique_ptr<Client> client =
        Client::Open({board.Sim().SlavePath(), {}, {}, window}, opening);
    EXPECT_NE(client, nullptr) << opening.reason;
    if (client) {
        EXPECT_EQ(client->Ioctl(I2C_SLAVE, address), 0);
    }
    return client;
}

Outcome ReadOnBoard(const WindowCase& c, int window) {
    BoardClient board(c.config());
    const std::unique_ptr<Client> client = OpenWithWindow(board, window, c.address);
    if (!client) {
        return {};
    }
    i2c_smbus_data data{};
    data.byte = 0xEE;
    const i2c_smbus_ioctl_data call{I2C_SMBUS_READ, kRam, I2C_SMBUS_BYTE_DATA, &data};
    Outcome outcome;
    testing::internal::CaptureStderr();
    outcome.result = client->Smbus(call, &outcome.why);
    outcome.stderrText = testing::internal::GetCapturedStderr();
    outcome.byte = outcome.result == 0 ? data.byte : -1;
    outcome.wire = board.Wire();
    return outcome;
}

sim::SimConfig Honest() {
    return WithTenBitClock();
}

std::function<sim::SimConfig()> Faulty(sim::CommandFault fault, std::uint8_t code, unsigned at,
                                       std::vector<std::uint8_t> reply = {}) {
    return [=] {
        sim::SimConfig config = WithTenBitClock();
        config.commandFault = fault;
        config.faultCodes = {code};
        config.faultAt = {at};
        for (const std::uint8_t byte : reply) {
            config.fixedReply.Push(byte);
        }
        return config;
    };
}

sim::SimConfig KeepsTwoOfABurst() {
    sim::SimConfig config = WithTenBitClock();
    config.rxBuffer = 2;
    return config;
}

constexpr auto kFixed = sim::CommandFault::FixedReply;
constexpr std::uint8_t kStart = 0xA0;
constexpr std::uint8_t kWrite = 0xA1;
constexpr std::uint8_t kRead = 0xA2;
constexpr std::uint8_t kStop = 0xA3;
// Replies as the board gives them: a status of its own, not garbage a window would take for a
// reply out of order.
constexpr std::uint8_t kBusHeld = 0xE0;
constexpr std::uint8_t kRefused = 0xE1;

const WindowCase kCases[] = {
    {"NothingFails", Honest, kEeprom, 0, "S Wa0 W08 S Wa1 R- P"},
    {"AbsentDevice", Honest, kNobody, ENXIO, "S Wa2 P"},
    // The repeated start and the read address went out behind the refused register byte; the
    // device acknowledged its read address, so one byte is read without acknowledge first.
    {"RefusedRegisterByte", Faulty(kFixed, kWrite, 2, {kRefused}), kEeprom, EREMOTEIO, "S Wa0 W08 S Wa1 R- P"},
    {"RefusedReadAddress", Faulty(kFixed, kWrite, 3, {kRefused}), kEeprom, ENXIO, "S Wa0 W08 S Wa1 P"},
    {"FailedRead", Faulty(kFixed, kRead, 1, {0x00, kRefused}), kEeprom, EIO, "S Wa0 W08 S Wa1 R- P"},
    {"FailedStop", Faulty(kFixed, kStop, 1, {kRefused}), kEeprom, EIO, "S Wa0 W08 S Wa1 R- P"},
    // The write address behind a start that found the bus held is forgotten: reset, start again.
    {"HeldStart", Faulty(kFixed, kStart, 1, {kBusHeld}), kEeprom, 0,
     "S Wa0 X S Wa0 W08 S Wa1 R- P"},
    {"HeldRepeatedStart", Faulty(kFixed, kStart, 2, {kBusHeld}), kEeprom, 0,
     "S Wa0 W08 S Wa1 X S Wa1 R- P"},
    // The read address of the burst is lost: the read made again, one command at a time.
    {"LostReply", KeepsTwoOfABurst, kEeprom, 0, "", true},
};

class ByteDataWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(ByteDataWindow, GivesWhatLockstepGives) {
    const WindowCase& c = GetParam();
    const Outcome lockstep = ReadOnBoard(c, 1);
    const Outcome windowed = ReadOnBoard(c, 8);
    EXPECT_EQ(lockstep.result, -c.error) << lockstep.why;
    EXPECT_EQ(windowed.result, lockstep.result) << windowed.why;
    EXPECT_EQ(windowed.why, lockstep.why);
    EXPECT_EQ(windowed.byte, lockstep.byte);
    if (c.error == 0) {
        EXPECT_EQ(windowed.byte, kErased);
    }
    if (!c.windowedWire.empty()) {
        EXPECT_EQ(windowed.wire, c.windowedWire);
    }
    EXPECT_EQ(windowed.stderrText.find(kFellBack) != std::string::npos, c.fellBack)
        << windowed.stderrText;
    EXPECT_EQ(lockstep.stderrText, "");
}

INSTANTIATE_TEST_SUITE_P(Faults, ByteDataWindow, testing::ValuesIn(kCases), test::CaseName());

TEST(ByteDataWindowInterrupt, EndsBeforeAnythingGoesOutAsInLockstep) {
    for (const int window : {1, 8}) {
        BoardClient board;
        const std::unique_ptr<Client> client = OpenWithWindow(board, window, kRtc);
        ASSERT_NE(client, nullptr);
        client->SetInterruptCheck([] { return 1; });
        i2c_smbus_data data{};
        const i2c_smbus_ioctl_data call{I2C_SMBUS_READ, kRam, I2C_SMBUS_BYTE_DATA, &data};
        std::string why;
        EXPECT_EQ(client->Smbus(call, &why), -EINTR) << "window " << window;
        EXPECT_EQ(why, "interrupted");
        EXPECT_EQ(board.Wire(), "");
    }
}

}  // namespace
}  // namespace vorn::i2cdev
