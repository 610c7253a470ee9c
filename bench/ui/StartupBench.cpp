// Start-up to the dialog shown: the vorn program itself (time and peak memory), the search
// alone, and the dialog's own share in-process; with the adapter on COM1 and with none at all.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "adapter/BusAdapter.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"
#include "ui/UtilityDlg.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kKilobytesPerMegabyte = 1024.0;
constexpr int kSearchSamples = 5;

// A paced board with its 19-byte identification on COM1, or nothing on any port.
struct Ports {
    explicit Ports(bool withAdapter) {
        if (withAdapter) {
            vorn::sim::SimConfig config;
            config.pace = true;
            config.keepLog = false;
            sim = std::make_unique<vorn::test::RunningSim>(std::move(config));
            environment.Set(1, sim->SlavePath());
        }
    }
    vorn::test::PortEnvironment environment;
    std::unique_ptr<vorn::test::RunningSim> sim;
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double SearchSeconds() {
    double total = 0;
    for (int i = 0; i < kSearchSamples; ++i) {
        const auto start = Clock::now();
        const vorn::CBusAdapter adapter;
        total += SecondsSince(start);
    }
    return total / kSearchSamples;
}

// Runs vorn until it has shown its dialog and ended; the child's peak resident set in KB.
std::optional<long> RunProgramOnce() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = VORN_BINARY;
    char* argv[] = {program, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return usage.ru_maxrss;
}

void BM_ProgramStartupToShown(benchmark::State& state) {
    const bool withAdapter = state.range(0) != 0;
    const Ports ports(withAdapter);
    const double search = SearchSeconds();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VORN_UI_QUIT_ON_SHOW", "1", 1);
    ::setenv("VORN_UI_TRACE", "1", 1);  // dismisses the not-found box at once
    long peakKb = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::optional<long> rss = RunProgramOnce();
        const double elapsed = SecondsSince(start);
        if (!rss) {
            state.SkipWithError("vorn did not start and end cleanly");
            break;
        }
        state.SetIterationTime(elapsed);
        total += elapsed;
        peakKb = std::max(peakKb, *rss);
    }
    ::unsetenv("VORN_UI_QUIT_ON_SHOW");
    ::unsetenv("VORN_UI_TRACE");
    const double mean =
        state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0;
    state.counters["search_ms"] = search * 1e3;
    state.counters["beyond_search_ms"] = (mean - search) * 1e3;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / kKilobytesPerMegabyte;
    state.SetLabel(withAdapter ? "adapter on COM1" : "no adapter");
}
BENCHMARK(BM_ProgramStartupToShown)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The dialog's share alone: construction, initialisation and the first show, in-process.
void BM_DialogToShown(benchmark::State& state) {
    const bool withAdapter = state.range(0) != 0;
    const Ports ports(withAdapter);
    vorn::CBusAdapter adapter;
    for (auto _ : state) {
        vorn::ui::CUtilityDlg dlg(adapter);
        dlg.SetMessageSink([](QMessageBox&) {});
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dlg.isVisible());
    }
    state.SetLabel(withAdapter ? "adapter on COM1" : "no adapter");
}
BENCHMARK(BM_DialogToShown)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
