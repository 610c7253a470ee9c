// Start-up to the dialog shown: the vorn program itself (time and peak memory) beside a bare Qt
// dialog, the search alone (which runs beside the toolkit's start in the program), and the
// dialog's own share in-process; with the adapter on COM1 and with none at all.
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
#include <string>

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

// Runs the program until it has shown its dialog and ended; the child's peak resident set in KB.
std::optional<long> RunProgramOnce(const char* path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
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

// Each run of vorn is paired with a run of a bare Qt dialog with as many controls
// (vorn_bare_dialog), so that the ratio holds while the machine's speed drifts.
void BM_ProgramStartupToShown(benchmark::State& state) {
    const bool withAdapter = state.range(0) != 0;
    const Ports ports(withAdapter);
    const double search = SearchSeconds();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VORN_UI_QUIT_ON_SHOW", "1", 1);
    ::setenv("VORN_UI_TRACE", "1", 1);  // dismisses the not-found box at once
    long peakKb = 0;
    long barePeakKb = 0;
    double total = 0;
    double bareTotal = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::optional<long> rss = RunProgramOnce(VORN_BINARY);
        const double elapsed = SecondsSince(start);
        const auto bareStart = Clock::now();
        const std::optional<long> bareRss = RunProgramOnce(VORN_BARE_DIALOG);
        const double bareElapsed = SecondsSince(bareStart);
        if (!rss || !bareRss) {
            state.SkipWithError("vorn or the bare dialog did not start and end cleanly");
            break;
        }
        state.SetIterationTime(elapsed);
        total += elapsed;
        bareTotal += bareElapsed;
        peakKb = std::max(peakKb, *rss);
        barePeakKb = std::max(barePeakKb, *bareRss);
    }
    ::unsetenv("VORN_UI_QUIT_ON_SHOW");
    ::unsetenv("VORN_UI_TRACE");
    const auto runs =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double beyond = total / runs - search;
    const double bare = bareTotal / runs;
    // The whole start-up to the dialog shown against the bare dialog's; the search runs beside
    // the toolkit's start, so the share beyond it is what the search did not hide.
    state.counters["startup_per_bare"] = bare > 0 ? total / runs / bare : 0;
    state.counters["search_ms"] = search * 1e3;
    state.counters["beyond_search_ms"] = beyond * 1e3;
    state.counters["bare_dialog_ms"] = bare * 1e3;
    state.counters["beyond_search_per_bare"] = bare > 0 ? beyond / bare : 0;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / kKilobytesPerMegabyte;
    state.counters["rss_over_bare_MB"] =
        static_cast<double>(peakKb - barePeakKb) / kKilobytesPerMegabyte;
    state.SetLabel(withAdapter ? "adapter on COM1" : "no adapter");
}
BENCHMARK(BM_ProgramStartupToShown)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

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
