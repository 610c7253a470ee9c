// The port search: a port that opens but stays silent, and a board with a 19-byte identification.
#include <benchmark/benchmark.h>

#include "adapter/BusAdapter.h"
#include "tests/support/BoardOnPort.h"

namespace vorn::bench {
namespace {

// COM1 opens but nothing answers the pulse; COM2..COM4 are missing. Costs the 50 ms pause and
// the whole 420 ms identification time-out.
void BM_SearchSilentPort(benchmark::State& state) {
    sim::SimConfig config;
    config.identFault = sim::IdentFault::Silent;
    const test::BoardOnPort sim{test::WithoutLog(config)};
    for (auto _ : state) {
        CBusAdapter adapter;
        if (adapter.IsFound()) {
            state.SkipWithError("a silent port was taken for the adapter");
            break;
        }
    }
}
BENCHMARK(BM_SearchSilentPort)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The board answers with exactly 19 bytes: found as soon as the 19th is in, after the 50 ms pause.
void BM_SearchIdent19(benchmark::State& state) {
    const test::BoardOnPort sim{test::WithoutLog()};
    for (auto _ : state) {
        CBusAdapter adapter;
        if (!adapter.IsFound() || adapter.Ident().size() != 19) {
            state.SkipWithError("the 19-byte identification was not read");
            break;
        }
    }
}
BENCHMARK(BM_SearchIdent19)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace vorn::bench
