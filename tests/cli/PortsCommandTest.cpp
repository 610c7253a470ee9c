// ports against simulators and missing devices: what each tried port did, where the search stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"

namespace vorn::cli::test {
namespace {

using vorn::test::MissingDevicePath;

std::string Missing(int comNumber) {
    return "COM" + std::to_string(comNumber) + " (" + MissingDevicePath(comNumber) +
           "): could not open: missing (no such device)\n";
}

TEST(PortsCommand, SearchStopsAtTheFirstPortThatAnswers) {
    SimBench bench({}, 2);
    vorn::test::RunningSim later;  // on COM3: must never be opened
    bench.PointPort(3, later.SlavePath());

    const CliResult result = bench.Run({"ports"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out,
              Missing(1) + "COM2 (" + bench.Path() + "): adapter found: VORN 2-Wire Sim 1.0\n");
    EXPECT_TRUE(later.LogLines().empty()) << "COM3 was opened after COM2 answered";
}

TEST(PortsCommand, NoAdapterAnywhereListsEveryPortAndExits3) {
    vorn::test::PortEnvironment ports;
    const CliResult result = RunCliWith({"ports"});
    EXPECT_EQ(result.status, kExitNoAdapter);
    EXPECT_EQ(result.out, Missing(1) + Missing(2) + Missing(3) + Missing(4));
    EXPECT_EQ(result.err, "vorn-cli: no adapter found\n");
}

TEST(PortsCommand, SilentBoardAndGivenPortOnly) {
    sim::SimConfig silent;
    silent.identFault = sim::IdentFault::Silent;
    SimBench bench(silent);
    const CliResult result = bench.Run({"--port", "COM1", "ports"});
    EXPECT_EQ(result.status, kExitNoAdapter);
    EXPECT_EQ(result.out, "COM1 (" + bench.Path() + "): opened, no answer to the DTR pulse\n");
}

TEST(PortsCommand, ALongDevicePathIsTriedAsIs) {
    vorn::test::PortEnvironment ports;
    const std::string path = "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0";
    const CliResult result = RunCliWith({"--port", path, "ports"});
    EXPECT_EQ(result.status, kExitNoAdapter);
    EXPECT_EQ(result.out, path + ": could not open: missing (no such device)\n");
}

TEST(PortsCommand, IdentificationBytesAreEscaped) {
    sim::SimConfig odd;
    odd.ident = {'V', 0x01, '\\', 0xFF};
    SimBench bench(odd);
    const CliResult result = bench.Run({"--port", bench.Path(), "ports"});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_EQ(result.out, bench.Path() + ": adapter found: V\\x01\\\\\\xff\n");

    sim::SimConfig zero;
    zero.identFault = sim::IdentFault::ZeroByte;
    SimBench zeroBench(zero);
    EXPECT_EQ(zeroBench.Run({"ports"}).out,
              "COM1 (" + zeroBench.Path() + "): adapter found: \\x00\n");
}

}  // namespace
}  // namespace vorn::cli::test
