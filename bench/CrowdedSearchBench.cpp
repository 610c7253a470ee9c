// The search and the port's open and close on a host with many processes, each beside the same
// work done with bare system calls: the check that no other session runs on a port reads every
// process's stat file, and must not show in the search's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <string>

#include "adapter/BusAdapter.h"
#include "bench/BareLine.h"
#include "bench/ProcessCrowd.h"
#include "serial/CommPort.h"
#include "tests/support/BoardOnPort.h"
#include "tests/support/PortEnvironment.h"

namespace vorn::bench {
namespace {

constexpr int kComPorts = 4;

// Pseudo-terminals nobody answers on, COM1 to COM4.
class SilentPorts {
  public:
    SilentPorts() {
        for (int i = 0; i < kComPorts; ++i) {
            m_masters[static_cast<std::size_t>(i)] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            const int master = m_masters[static_cast<std::size_t>(i)];
            ::grantpt(master);
            ::unlockpt(master);
            m_paths[static_cast<std::size_t>(i)] = ::ptsname(master);
            m_environment.Set(i + 1, m_paths[static_cast<std::size_t>(i)]);
        }
    }
    ~SilentPorts() {
        for (const int master : m_masters) {
            ::close(master);
        }
    }
    SilentPorts(const SilentPorts&) = delete;
    SilentPorts& operator=(const SilentPorts&) = delete;

    const std::array<std::string, kComPorts>& Paths() const { return m_paths; }

  private:
    test::PortEnvironment m_environment;
    std::array<int, kComPorts> m_masters{};
    std::array<std::string, kComPorts> m_paths;
};

void Label(benchmark::State& state, const ProcessCrowd& crowd) {
    state.counters["extra_processes"] = static_cast<double>(crowd.Size());
}

// The board's 19-byte identification on COM1.
void BM_SearchBoardOnCom1(benchmark::State& state) {
    const test::BoardOnPort sim{test::WithoutLog()};
    const ProcessCrowd crowd(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const CBusAdapter adapter;
        if (!adapter.IsFound()) {
            state.SkipWithError("the board was not found");
            break;
        }
    }
    Label(state, crowd);
}

void BM_BareSearchBoardOnCom1(benchmark::State& state) {
    const test::BoardOnPort sim{test::WithoutLog()};
    const ProcessCrowd crowd(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const BareLine line(sim.SlavePath());
    }
    Label(state, crowd);
}

// Four ports that open and stay silent: four pauses and four identification time-outs.
void BM_SearchFourSilentPorts(benchmark::State& state) {
    const SilentPorts ports;
    const ProcessCrowd crowd(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const CBusAdapter adapter;
        if (adapter.IsFound()) {
            state.SkipWithError("a silent port was taken for the adapter");
            break;
        }
    }
    Label(state, crowd);
}

void BM_BareSearchFourSilentPorts(benchmark::State& state) {
    const SilentPorts ports;
    const ProcessCrowd crowd(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (const std::string& path : ports.Paths()) {
            const BareLine line(path);
        }
    }
    Label(state, crowd);
}

BENCHMARK(BM_SearchBoardOnCom1)->Arg(0)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSearchBoardOnCom1)
    ->Arg(0)
    ->Arg(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFourSilentPorts)
    ->Arg(0)
    ->Arg(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_BareSearchFourSilentPorts)
    ->Arg(0)
    ->Arg(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// The processor time of one open and close of a port, outside a search.
void BM_OpenCloseCpu(benchmark::State& state) {
    const SilentPorts ports;
    const ProcessCrowd crowd(static_cast<std::size_t>(state.range(0)));
    CommPort port;
    for (auto _ : state) {
        if (!port.CommOpenPort(ports.Paths()[0])) {
            state.SkipWithError("the pseudo-terminal did not open");
            break;
        }
        port.CommClosePort();
    }
    Label(state, crowd);
}

// open, the raw settings, close.
void BM_BareOpenCloseCpu(benchmark::State& state) {
    const SilentPorts ports;
    const ProcessCrowd crowd(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const int fd = ::open(ports.Paths()[0].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios settings{};
        ::tcgetattr(fd, &settings);
        ::cfmakeraw(&settings);
        ::cfsetspeed(&settings, B57600);
        ::tcsetattr(fd, TCSANOW, &settings);
        ::close(fd);
    }
    Label(state, crowd);
}

BENCHMARK(BM_OpenCloseCpu)
    ->Arg(0)
    ->Arg(2000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOpenCloseCpu)
    ->Arg(0)
    ->Arg(2000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorn::bench
