// The dialog's full device scan against a board that takes the real 57600-baud time per byte.
#include <benchmark/benchmark.h>

#include <chrono>

#include "adapter/BusAdapter.h"
#include "bench/BareLine.h"
#include "tests/support/BoardOnPort.h"

namespace vorn::bench {
namespace {

constexpr int kAddresses = 128;        // every even address 00..FE
constexpr int kExchangesPerProbe = 3;  // start, address byte, stop
constexpr int kBytesPerExchange = 3;   // two command bytes out, one reply back
constexpr double kBitsPerByte = 10;    // start bit, 8 data bits, stop bit
constexpr double kBaud = 57600;
constexpr double kWireSeconds =
    kAddresses * kExchangesPerProbe * kBytesPerExchange * kBitsPerByte / kBaud;

void BM_ScanPaced(benchmark::State& state) {
    sim::SimConfig config;
    config.pace = true;
    const test::BoardOnPort sim{test::WithoutLog(config)};
    CBusAdapter adapter;
    if (!adapter.IsFound()) {
        state.SkipWithError("adapter not found on the simulator");
        return;
    }
    int found = 0;
    std::chrono::duration<double> scanning{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = 0;
        for (int address = 0; address < 2 * kAddresses; address += 2) {
            adapter.SendStart();
            found += adapter.WriteByte(static_cast<std::uint8_t>(address)) ? 1 : 0;
            adapter.SendStop();
        }
        scanning += std::chrono::steady_clock::now() - start;
    }
    state.counters["devices"] = found;
    state.counters["wire_ms"] = kWireSeconds * 1000;
    // The scan's time as a multiple of the time its bytes spend on the wire.
    state.counters["x_wire"] =
        scanning.count() / (kWireSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScanPaced)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The same 384 exchanges made with bare system calls against the same pacing board: what the
// pseudo-terminal and the simulator cost beyond the wire, whoever drives the line.
void BM_ScanPacedBare(benchmark::State& state) {
    sim::SimConfig config;
    config.pace = true;
    const test::BoardOnPort sim{test::WithoutLog(config)};
    BareLine line(sim.SlavePath());
    std::chrono::duration<double> scanning{0};
    std::uint8_t reply = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int address = 0; address < 2 * kAddresses; address += 2) {
            line.Exchange(0xA0, 0x00, reply);
            line.Exchange(0xA1, static_cast<std::uint8_t>(address), reply);
            line.Exchange(0xA3, 0x00, reply);
        }
        scanning += std::chrono::steady_clock::now() - start;
    }
    state.counters["x_wire"] =
        scanning.count() / (kWireSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScanPacedBare)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace vorn::bench
