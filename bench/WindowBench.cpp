// Commands in flight against lockstep, for a register dump (vorn-cli's, and i2cdump's through the
// i2c-dev core), a scan and an 8 KB sequential read:
// behind a converter's 1 ms turnaround (window 8 against window 1, each run in the same
// iteration), and on the bare full-duplex line (window 8 against the time its bytes need in the
// busier direction). Each ratio stands beside the wire limits it is measured against.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "adapter/BusAdapter.h"
#include "i2cdev/SmbusEmulation.h"
#include "tests/support/BoardOnPort.h"
#include "transaction/AddressProbe.h"
#include "transaction/BusTransaction.h"
#include "transaction/RegisterOps.h"
#include "transaction/Transfer.h"

namespace vorn::bench {
namespace {

constexpr double kByteSeconds = 10.0 / 57600;  // start bit, 8 data bits, stop bit
constexpr std::chrono::microseconds kTurnaround{1000};
constexpr int kEeprom = 0x50;

// What a job puts on the line: its commands' bytes out, their replies' bytes in.
struct Traffic {
    int commands = 0;
    int bytesIn = 0;

    double FullDuplexSeconds() const { return std::max(2 * commands, bytesIn) * kByteSeconds; }
    double LockstepSeconds(std::chrono::microseconds turnaround) const {
        return (2 * commands + bytesIn) * kByteSeconds +
               commands * std::chrono::duration<double>(turnaround).count();
    }
};

// 256 registers, each start, address, register, repeated start, read address, read, stop.
constexpr Traffic kDump{256 * 7, 256 * 8};
// 128 probes of start, address byte, stop: the dialog's scan.
constexpr Traffic kScan{128 * 3, 128 * 3};
// One transfer: start, address, pointer, start, read address, 8192 reads, stop.
constexpr int kSequentialBytes = 8192;
constexpr Traffic kSequential{6 + kSequentialBytes, 6 + 2 * kSequentialBytes};

using Job = std::function<bool(CBusAdapter&)>;

// vorn-cli dump's byte mode: a read byte data per register, each opening the next.
bool Dump(CBusAdapter& adapter) {
    bool ok = true;
    transaction::OpenedAhead opened;
    for (int reg = 0; reg < 256; ++reg) {
        transaction::BusTransaction bus(adapter);
        std::uint8_t byte = 0;
        ok = bus.ReadByteData({.value = kEeprom}, static_cast<std::uint8_t>(reg), byte, opened,
                              reg < 255) &&
             ok;
    }
    return ok;
}

// i2cdump's byte mode through the i2c-dev core: each register a call of its own, so nothing of
// the next is sent ahead.
bool I2cdevDump(CBusAdapter& adapter) {
    bool ok = true;
    for (int reg = 0; reg < 256; ++reg) {
        i2c_smbus_data data{};
        const i2c_smbus_ioctl_data call{I2C_SMBUS_READ, static_cast<std::uint8_t>(reg),
                                        I2C_SMBUS_BYTE_DATA, &data};
        ok = i2cdev::RunSmbus(adapter, {.address = kEeprom}, call, {}).result == 0 && ok;
    }
    return ok;
}

bool Scan(CBusAdapter& adapter) {
    return transaction::ScanBus(adapter).Complete();
}

bool SequentialRead(CBusAdapter& adapter) {
    transaction::BusTransaction bus(adapter);
    const transaction::Message messages[] = {
        {.read = false, .address = {.value = kEeprom}, .length = 1, .data = {0x00}},
        {.read = true, .address = {.value = kEeprom}, .length = kSequentialBytes, .data = {}},
    };
    return transaction::Transfer(bus, messages).ok;
}

double Seconds(CBusAdapter& adapter, int window, const Job& job, bool& ok) {
    adapter.SetWindow(window);
    const auto start = std::chrono::steady_clock::now();
    ok = job(adapter) && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds a run of the job took at window 8 and at window 1, both in each iteration.
struct WindowTimes {
    double windowed = 0;
    double lockstep = 0;
};

// Both windows on a paced board of config; nothing where the job failed or the window fell back.
std::optional<WindowTimes> TimeBothWindows(benchmark::State& state, sim::SimConfig config,
                                           const Job& job) {
    config.pace = true;
    const test::BoardOnPort sim{test::WithoutLog(config)};
    CBusAdapter adapter;
    if (!adapter.IsFound()) {
        state.SkipWithError("adapter not found on the simulator");
        return std::nullopt;
    }
    WindowTimes total;
    bool ok = true;
    for (auto _ : state) {
        total.windowed += Seconds(adapter, 8, job, ok);
        total.lockstep += Seconds(adapter, 1, job, ok);
    }
    if (!ok || adapter.FellBack()) {
        state.SkipWithError("the job failed, or the window fell back");
        return std::nullopt;
    }
    const auto runs = static_cast<double>(state.iterations());
    return WindowTimes{total.windowed / runs, total.lockstep / runs};
}

// Window 8 against window 1, behind the turnaround.
void BehindTheTurnaround(benchmark::State& state, const Job& job, Traffic traffic) {
    sim::SimConfig config;
    config.turnaround = kTurnaround;
    const auto times = TimeBothWindows(state, config, job);
    if (!times) {
        return;
    }
    state.counters["w8_ms"] = times->windowed * 1000;
    state.counters["w1_ms"] = times->lockstep * 1000;
    state.counters["w8_over_w1"] = times->windowed / times->lockstep;  // goal: 0.35 or less
    state.counters["lockstep_limit_ms"] = traffic.LockstepSeconds(kTurnaround) * 1000;
    state.counters["full_duplex_limit_ms"] = traffic.FullDuplexSeconds() * 1000;
}

// Window 8 on the bare line, against the time its bytes need in the busier direction.
void OnTheFullDuplexLine(benchmark::State& state, const Job& job, Traffic traffic) {
    const auto times = TimeBothWindows(state, {}, job);
    if (!times) {
        return;
    }
    state.counters["w8_ms"] = times->windowed * 1000;
    state.counters["w1_ms"] = times->lockstep * 1000;
    state.counters["full_duplex_limit_ms"] = traffic.FullDuplexSeconds() * 1000;
    state.counters["lockstep_limit_ms"] = traffic.LockstepSeconds({}) * 1000;
    state.counters["w8_over_full_duplex"] =  // goal: 1.1 or less
        times->windowed / traffic.FullDuplexSeconds();
    state.counters["w1_over_lockstep_limit"] = times->lockstep / traffic.LockstepSeconds({});
}

void BM_DumpBehindTurnaround(benchmark::State& state) {
    BehindTheTurnaround(state, Dump, kDump);
}
void BM_I2cdevDumpBehindTurnaround(benchmark::State& state) {
    BehindTheTurnaround(state, I2cdevDump, kDump);
}
void BM_ScanBehindTurnaround(benchmark::State& state) {
    BehindTheTurnaround(state, Scan, kScan);
}
void BM_Sequential8kBehindTurnaround(benchmark::State& state) {
    BehindTheTurnaround(state, SequentialRead, kSequential);
}
void BM_DumpFullDuplex(benchmark::State& state) {
    OnTheFullDuplexLine(state, Dump, kDump);
}
void BM_I2cdevDumpFullDuplex(benchmark::State& state) {
    OnTheFullDuplexLine(state, I2cdevDump, kDump);
}
void BM_ScanFullDuplex(benchmark::State& state) {
    OnTheFullDuplexLine(state, Scan, kScan);
}
void BM_Sequential8kFullDuplex(benchmark::State& state) {
    OnTheFullDuplexLine(state, SequentialRead, kSequential);
}

BENCHMARK(BM_DumpBehindTurnaround)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_I2cdevDumpBehindTurnaround)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ScanBehindTurnaround)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sequential8kBehindTurnaround)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DumpFullDuplex)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_I2cdevDumpFullDuplex)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScanFullDuplex)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sequential8kFullDuplex)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vorn::bench
