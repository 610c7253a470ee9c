// One bus operation through the adapter beside the same exchange made with bare system calls.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "adapter/BusAdapter.h"
#include "bench/BareLine.h"
#include "tests/support/BoardOnPort.h"

namespace vorn::bench {
namespace {

constexpr std::uint8_t kEepromAddress = 0xA0;

// The adapter's WriteByte: purge, the two command bytes, the one-byte reply.
void BM_AdapterWriteByte(benchmark::State& state) {
    const test::BoardOnPort sim{test::WithoutLog()};
    CBusAdapter adapter;
    if (!adapter.IsFound()) {
        state.SkipWithError("adapter not found on the simulator");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(adapter.WriteByte(kEepromAddress));
    }
}
BENCHMARK(BM_AdapterWriteByte)->UseRealTime();

// The least the same exchange can cost: tcflush, write(2 bytes), poll and read(1 byte).
void BM_BareExchange(benchmark::State& state) {
    const test::BoardOnPort sim{test::WithoutLog()};
    BareLine line(sim.SlavePath());
    std::uint8_t reply = 0;
    for (auto _ : state) {
        if (!line.Exchange(0xA1, kEepromAddress, reply)) {
            state.SkipWithError("no reply");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_BareExchange)->UseRealTime();

}  // namespace
}  // namespace vorn::bench
