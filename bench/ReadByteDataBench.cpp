// One SMBus read byte data (vorn-cli's get) through the C++ libraries, against vorn-sim run as a
// program: the figure beside which the Python module's read_byte_data is measured (timeit, see
// bench/python/read_byte_data.py), on the same kind of simulator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "tests/support/ChildProcess.h"
#include "transaction/BusTransaction.h"
#include "transaction/RegisterOps.h"

namespace vorn::bench {
namespace {

constexpr transaction::DeviceAddress kSensor{0x48, false};
constexpr std::uint8_t kTemperature = 0x00;

// start, address, register, repeated start, address, read, stop: seven exchanges.
void BM_ReadByteData(benchmark::State& state) {
    test::ChildProcess sim({VORN_SIM_PROGRAM});
    const std::string path = sim.ReadLine(std::chrono::seconds(5)).value_or("");
    CBusAdapter adapter(path.c_str());
    if (!adapter.IsFound()) {
        state.SkipWithError("no board on the simulator");
        return;
    }
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        transaction::BusTransaction bus(adapter, [] { return false; });
        if (!transaction::ReadRegister(bus, kSensor, kTemperature, 1, bytes)) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadByteData)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorn::bench
