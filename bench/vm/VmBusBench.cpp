// The board as a bus on a real kernel, run inside the test VM (bench/vm/README.md): i2cget on
// i2c-stub's bus (the floor: a process and the kernel), through vorn-i2c, and on vorn-i2cd's node;
// and the total rate of reads of 1 and of 20 processes at once on one bus. At the end, the
// ratios that matter: the daemon's i2cget against vorn-i2c's, 20 processes against one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"

namespace vorn::bench {
namespace {

constexpr std::uint16_t kChip = 0x50;  // i2c-stub's chip, and the board's stub device
constexpr const char* kI2cget = "/usr/sbin/i2cget";
constexpr std::chrono::seconds kRunLimit{60};
constexpr std::chrono::seconds kReadyLimit{20};
constexpr int kReadsPerProcess = 25;
// A round of 20 processes takes about a second on the board in the VM: a few rounds each.
constexpr double kCrowdMinSeconds = 3.0;

std::optional<int> KernelStubBus() {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/i2c-dev", error)) {
        std::ifstream name(entry.path() / "name");
        std::string line;
        if (std::getline(name, line) && line == "SMBus stub driver") {
            return std::stoi(entry.path().filename().string().substr(4));
        }
    }
    return std::nullopt;
}

int LowestFreeBus() {
    int bus = 0;
    while (std::filesystem::exists("/dev/i2c-" + std::to_string(bus)) ||
           std::filesystem::exists("/sys/class/i2c-dev/i2c-" + std::to_string(bus))) {
        ++bus;
    }
    return bus;
}

// vorn-sim with one stub chip, every COMn pointing nowhere and locks in a folder of the run's.
struct Board {
    test::PortEnvironment ports;
    test::ChildProcess sim{{VORN_SIM_PROGRAM, "--device", "stub@a0"}};
    std::string path = sim.ReadLine(std::chrono::seconds(5)).value_or("");
};

#ifdef VORN_I2CD_PROGRAM
// vorn-i2cd on the board, on the lowest free bus; its ready line names the node.
class Daemon {
  public:
    explicit Daemon(const std::string& port)
        : m_daemon({"/bin/sh", "-c", "exec env -u VORN_SYSTEM_ROOT \"$0\" --port \"$1\" 2>&1",
                    VORN_I2CD_PROGRAM, port}) {
        const std::optional<std::string> line = m_daemon.ReadLine(kReadyLimit);
        std::smatch ready;
        static const std::regex kReady{R"(vorn-i2cd: /dev/i2c-(\d+) is the board on .*)"};
        if (line && std::regex_match(*line, ready, kReady)) {
            m_bus = std::stoi(ready[1].str());
        } else {
            m_said = line.value_or("nothing");
        }
    }
    ~Daemon() {
        m_daemon.Signal(SIGTERM);
        m_daemon.WaitForExit(kReadyLimit);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    std::optional<int> Bus() const { return m_bus; }
    const std::string& Said() const { return m_said; }

  private:
    test::ChildProcess m_daemon;
    std::optional<int> m_bus;
    std::string m_said;
};
#endif

void RunEach(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        test::ChildProcess program(argv);
        const test::ChildEnd end = program.RunToEnd(kRunLimit);
        if (end.status != 0) {
            state.SkipWithError(("the program failed: " + end.err).c_str());
            break;
        }
    }
}

std::vector<std::string> I2cget(int bus) {
    return {kI2cget, "-y", std::to_string(bus), "0x50", "0x00"};
}

void BM_I2cgetOnTheKernelsBus(benchmark::State& state) {
    const std::optional<int> bus = KernelStubBus();
    if (!bus) {
        state.SkipWithError("i2c-stub is not loaded: run in the VM with --stub-chips 0x50");
        return;
    }
    RunEach(state, I2cget(*bus));
}
BENCHMARK(BM_I2cgetOnTheKernelsBus)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_I2cgetThroughVornI2c(benchmark::State& state) {
    Board board;
    const int bus = LowestFreeBus();
    std::vector<std::string> argv{VORN_I2C_PROGRAM, "--port", board.path, "--bus",
                                  std::to_string(bus)};
    for (std::string& word : I2cget(bus)) {
        argv.push_back(std::move(word));
    }
    RunEach(state, argv);
}
BENCHMARK(BM_I2cgetThroughVornI2c)->UseRealTime()->Unit(benchmark::kMillisecond);

// One process's reads: open the bus, the chip's address, count SMBus byte reads; 0 when all
// succeeded. Only system calls, as a forked child of a threaded program may make.
int ReadInChild(int bus, int count) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/i2c-%d", bus);
    const int fd = ::open(node, O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(kChip)) < 0) {
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        i2c_smbus_data data{};
        i2c_smbus_ioctl_data call{I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, &data};
        if (::ioctl(fd, I2C_SMBUS, &call) < 0) {
            return 1;
        }
    }
    return 0;
}

// state.range(0) processes at once, each reading kReadsPerProcess bytes; items are the reads.
void ReadTogether(benchmark::State& state, int bus) {
    const auto processes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (int i = 0; i < processes; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::_exit(ReadInChild(bus, kReadsPerProcess));
            }
            children.push_back(child);
        }
        bool failed = false;
        for (const pid_t child : children) {
            int status = 0;
            failed |= child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                      WEXITSTATUS(status) != 0;
        }
        if (failed) {
            state.SkipWithError("a process's reads failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * processes * kReadsPerProcess);
}

void BM_ProcessesOnTheKernelsBus(benchmark::State& state) {
    const std::optional<int> bus = KernelStubBus();
    if (!bus) {
        state.SkipWithError("i2c-stub is not loaded: run in the VM with --stub-chips 0x50");
        return;
    }
    ReadTogether(state, *bus);
}
BENCHMARK(BM_ProcessesOnTheKernelsBus)
    ->Arg(1)
    ->Arg(20)
    ->MinTime(kCrowdMinSeconds)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#ifdef VORN_I2CD_PROGRAM
void BM_I2cgetThroughVornI2cd(benchmark::State& state) {
    Board board;
    const Daemon daemon(board.path);
    if (!daemon.Bus()) {
        state.SkipWithError(("vorn-i2cd did not start: " + daemon.Said()).c_str());
        return;
    }
    RunEach(state, I2cget(*daemon.Bus()));
}
BENCHMARK(BM_I2cgetThroughVornI2cd)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ProcessesThroughVornI2cd(benchmark::State& state) {
    Board board;
    const Daemon daemon(board.path);
    if (!daemon.Bus()) {
        state.SkipWithError(("vorn-i2cd did not start: " + daemon.Said()).c_str());
        return;
    }
    ReadTogether(state, *daemon.Bus());
}
BENCHMARK(BM_ProcessesThroughVornI2cd)
    ->Arg(1)
    ->Arg(20)
    ->MinTime(kCrowdMinSeconds)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#endif

// The console's table, then the ratios between the runs it showed.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                // By the function and its argument: the name's other parts (min_time, real_time)
                // say how it ran.
                const std::string& args = run.run_name.args;
                const std::string name =
                    run.run_name.function_name + (args.empty() ? "" : "/" + args);
                m_realTime[name] = run.GetAdjustedRealTime();
                const auto items = run.counters.find("items_per_second");
                if (items != run.counters.end()) {
                    m_rate[name] = items->second.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("i2cget, vorn-i2cd against vorn-i2c", m_realTime, "BM_I2cgetThroughVornI2cd",
              "BM_I2cgetThroughVornI2c", "goal: at most 1.1");
        Ratio("i2cget, vorn-i2c against the kernel's bus", m_realTime, "BM_I2cgetThroughVornI2c",
              "BM_I2cgetOnTheKernelsBus", "");
        Ratio("reads a second, 20 processes against 1, vorn-i2cd", m_rate,
              "BM_ProcessesThroughVornI2cd/20", "BM_ProcessesThroughVornI2cd/1",
              "goal: at least 0.9");
        Ratio("reads a second, 20 processes against 1, the kernel's bus", m_rate,
              "BM_ProcessesOnTheKernelsBus/20", "BM_ProcessesOnTheKernelsBus/1", "");
    }

  private:
    static void Ratio(const char* what, const std::map<std::string, double>& values,
                      const std::string& over, const std::string& under, const char* goal) {
        const auto top = values.find(over);
        const auto bottom = values.find(under);
        if (top == values.end() || bottom == values.end() || bottom->second == 0) {
            std::printf("%s: not measured\n", what);
            return;
        }
        if (*goal != '\0') {
            std::printf("%s: %.2fx (%s)\n", what, top->second / bottom->second, goal);
        } else {
            std::printf("%s: %.2fx\n", what, top->second / bottom->second);
        }
    }

    std::map<std::string, double> m_realTime;
    std::map<std::string, double> m_rate;
};

}  // namespace
}  // namespace vorn::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    vorn::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
