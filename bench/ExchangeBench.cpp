// One bus operation through the adapter beside the same exchange made with bare system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "adapter/BusAdapter.h"
#include "bench/SimOnThread.h"

namespace vorn::bench {
namespace {

constexpr std::uint8_t kEepromAddress = 0xA0;
constexpr int kReplyTimeoutMs = 60;

// The adapter's WriteByte: purge, the two command bytes, the one-byte reply.
void BM_AdapterWriteByte(benchmark::State& state) {
    SimOnThread sim{sim::SimConfig{}};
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
    SimOnThread sim{sim::SimConfig{}};
    const int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B57600);
    ::tcsetattr(fd, TCSANOW, &settings);
    // The board answers commands once it has been woken by the DTR pulse, as the search does it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::tcflush(fd, TCIOFLUSH);
    ::cfsetospeed(&settings, B0);
    ::tcsetattr(fd, TCSANOW, &settings);
    ::cfsetospeed(&settings, B57600);
    ::tcsetattr(fd, TCSANOW, &settings);
    std::uint8_t ident[19];
    pollfd entry{fd, POLLIN, 0};
    while (::poll(&entry, 1, 500) > 0 && ::read(fd, ident, sizeof ident) > 0) {
    }

    const std::uint8_t command[2] = {0xA1, kEepromAddress};
    std::uint8_t reply = 0;
    for (auto _ : state) {
        ::tcflush(fd, TCIOFLUSH);
        if (::write(fd, command, sizeof command) != sizeof command) {
            state.SkipWithError("write failed");
            break;
        }
        entry = {fd, POLLIN, 0};
        if (::poll(&entry, 1, kReplyTimeoutMs) != 1 || ::read(fd, &reply, 1) != 1) {
            state.SkipWithError("no reply");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    ::close(fd);
}
BENCHMARK(BM_BareExchange)->UseRealTime();

}  // namespace
}  // namespace vorn::bench
