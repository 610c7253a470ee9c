// The board as /dev/i2c-N against the adapter itself: one I2C_RDWR read of a byte in process
// beside the same four exchanges made on CBusAdapter, and i2cget run through vorn-i2c beside
// vorn-cli get, each a whole process, against vorn-sim run as a program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapter/AdapterProtocol.h"
#include "adapter/BusAdapter.h"
#include "i2cdev/Client.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"

namespace vorn::bench {
namespace {

constexpr std::uint16_t kClock = 0x68;
constexpr std::uint8_t kClockRead = 0xD1;
constexpr const char* kI2cget = "/usr/sbin/i2cget";
constexpr std::chrono::seconds kRunLimit{30};

// vorn-sim as a program, every COMn pointing nowhere and locks in a folder of the run's own.
struct SimProgram {
    test::PortEnvironment ports;
    test::ChildProcess sim{{VORN_SIM_PROGRAM}};
    std::string path = sim.ReadLine(std::chrono::seconds(5)).value_or("");
};

// Start, address byte with read, one byte not acknowledged, stop.
void BM_AdapterReadByteSteps(benchmark::State& state) {
    SimProgram board;
    CBusAdapter adapter(board.path.c_str());
    if (!adapter.IsFound()) {
        state.SkipWithError("no board on the simulator");
        return;
    }
    for (auto _ : state) {
        std::uint8_t byte = 0;
        if (!adapter.SendStart() || !adapter.WriteByte(kClockRead) ||
            !adapter.ReadByte(byte, protocol::kNack) || !adapter.SendStop()) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(byte);
    }
}
BENCHMARK(BM_AdapterReadByteSteps)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same read as one I2C_RDWR message through the i2c-dev core.
void BM_I2cRdwrReadByte(benchmark::State& state) {
    SimProgram board;
    i2cdev::BoardOpening opening;
    const std::unique_ptr<i2cdev::Client> client = i2cdev::Client::Open({board.path, {}}, opening);
    if (!client) {
        state.SkipWithError(opening.reason.c_str());
        return;
    }
    std::uint8_t byte = 0;
    i2c_msg message{kClock, I2C_M_RD, 1, &byte};
    const i2c_rdwr_ioctl_data transfer{&message, 1};
    for (auto _ : state) {
        if (client->Rdwr(transfer) != 1) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(byte);
    }
}
BENCHMARK(BM_I2cRdwrReadByte)->UseRealTime()->Unit(benchmark::kMicrosecond);

void RunEach(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        test::ChildProcess program(argv);
        if (program.RunToEnd(kRunLimit).status != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

// Whole processes, the search at each start included: i2cget on the board as /dev/i2c-0.
void BM_I2cgetThroughVornI2c(benchmark::State& state) {
    if (::access(kI2cget, X_OK) != 0) {
        state.SkipWithError("i2c-tools is not installed");
        return;
    }
    SimProgram board;
    RunEach(state, {VORN_I2C_PROGRAM, "--port", board.path, "--bus", "0", kI2cget, "-y", "0",
                    "0x68", "0x08"});
}
BENCHMARK(BM_I2cgetThroughVornI2c)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_VornCliGet(benchmark::State& state) {
    SimProgram board;
    RunEach(state, {VORN_CLI_PROGRAM, "--port", board.path, "get", "-y", "0x68", "0x08"});
}
BENCHMARK(BM_VornCliGet)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn::bench
