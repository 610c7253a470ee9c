// The scan from the button press to the status line set, against the board paced at 57600 baud.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <chrono>

#include "adapter/BusAdapter.h"
#include "tests/support/BoardOnPort.h"
#include "ui/UtilityDlg.h"

namespace {

// Times one bus scan two ways against the same paced simulated board: through a click on the
// dialog's button, and as bare exchanges on the adapter. Both loops add up their own clock
// readings and pass the sum to SetWireCounters, which sets it against the wire time computed here,
// so the two times_wire figures compare directly. The board must exist before the adapter, whose
// constructor does the port search.
constexpr int kExchanges = 384;
constexpr int kBytesPerExchange = 3;  // two-byte command, one-byte reply
constexpr double kBitsPerByte = 10;   // start, eight data bits, stop
constexpr double kBaud = 57600;
// 384 x 3 x 10 / 57600 = 0.2 s, so wire_ms reads 200.
constexpr double kWireSeconds = kExchanges * kBytesPerExchange * kBitsPerByte / kBaud;

// The paced board with its three default devices on COM1.
vorn::sim::SimConfig Paced() {
    vorn::sim::SimConfig config;
    config.pace = true;
    return vorn::test::WithoutLog(config);
}

void SetWireCounters(benchmark::State& state, double seconds) {
    // A run without iterations reports 0 instead of dividing by zero; a mean of 0.25 s gives
    // times_wire 1.25.
    const double mean = state.iterations() > 0 ? seconds / state.iterations() : 0;
    state.counters["wire_ms"] = kWireSeconds * 1e3;
    state.counters["times_wire"] = mean / kWireSeconds;
}

void BM_ScanToStatus(benchmark::State& state) {
    const vorn::test::BoardOnPort paced(Paced());
    vorn::CBusAdapter adapter;
    vorn::ui::CUtilityDlg dlg(adapter);
    dlg.OnInitDialog();
    auto* button = dlg.findChild<QPushButton*>(QStringLiteral("IDC_FIND_DEVICES"));
    auto* status = dlg.findChild<QLineEdit*>(QStringLiteral("IDC_STATUS"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        button->click();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
        benchmark::DoNotOptimize(status->text());
    }
    // Checked after the loop, so the comparison costs no measured time; it judges the text left by
    // the last scan.
    if (!status->text().endsWith(QStringLiteral("d0h "))) {
        state.SkipWithError("the scan did not find the board's devices");
    }
    SetWireCounters(state, total);
}
BENCHMARK(BM_ScanToStatus)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The same 384 exchanges straight on the adapter: what the dialog's scan is measured against.
void BM_ScanExchangesAlone(benchmark::State& state) {
    const vorn::test::BoardOnPort paced(Paced());
    vorn::CBusAdapter adapter;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // 128 even address bytes with three exchanges each make the 384. The counter is an int
        // because a std::uint8_t would wrap from 0xFE to 0 and never end the loop.
        for (int a = 0; a <= 0xFE; a += 2) {
            adapter.SendStart();
            benchmark::DoNotOptimize(adapter.WriteByte(static_cast<std::uint8_t>(a)));
            adapter.SendStop();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
    }
    SetWireCounters(state, total);
}
BENCHMARK(BM_ScanExchangesAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
