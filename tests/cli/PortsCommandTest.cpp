// ports against simulators and missing devices: what each tried port did, where the search stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"
#include "tests/support/MachineTree.h"
#include "tests/support/PortsOutput.h"

namespace vorn::cli::test {
namespace {

using vorn::test::MissingDevicePath;
using vorn::test::SearchLines;

// Runs the ports command, and at the end raw, and compares the text printed for each port tried.
// Missing builds the line for a COM port whose device does not exist, so that the tests can put
// together the expected search from it. A PortEnvironment or a SimBench decides which device each
// COM name leads to and has to exist before the command runs. Most checks look at the search lines
// alone; the mapping test compares the whole output.
std::string Missing(int comNumber) {
    return "COM" + std::to_string(comNumber) + " (" + MissingDevicePath(comNumber) +
           "): could not open: missing (no such device)\n";
}

TEST(PortsCommand, SearchStopsAtTheFirstPortThatAnswers) {
    // The default board sits on COM2, which leaves COM1 missing and gives the search one failure
    // before its hit.
    SimBench bench({}, 2);
    vorn::test::RunningSim later;  // on COM3: must never be opened
    bench.PointPort(3, later.SlavePath());

    const CliResult result = bench.Run({"ports"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(SearchLines(result.out),
              Missing(1) + "COM2 (" + bench.Path() + "): adapter found: VORN 2-Wire Sim 1.0\n");
    // The output alone could hide a needless open, so the second simulator's own log is checked
    // too.
    EXPECT_TRUE(later.LogLines().empty()) << "COM3 was opened after COM2 answered";
}

TEST(PortsCommand, NoAdapterAnywhereListsEveryPortAndExits3) {
    vorn::test::PortEnvironment ports;
    const CliResult result = RunCliWith({"ports"});
    EXPECT_EQ(result.status, kExitNoAdapter);
    // The search ends at COM4, and the ports tried are listed on standard output even though the
    // command fails.
    EXPECT_EQ(SearchLines(result.out), Missing(1) + Missing(2) + Missing(3) + Missing(4));
    EXPECT_EQ(result.err, "vorn-cli: no adapter found\n");
}

TEST(PortsCommand, SilentBoardAndGivenPortOnly) {
    sim::SimConfig silent;
    // The port opens but the board never identifies itself, which counts as no adapter and has
    // wording of its own.
    silent.identFault = sim::IdentFault::Silent;
    SimBench bench(silent);
    // Naming the port keeps the search to it: no lines for COM2 to COM4 follow.
    const CliResult result = bench.Run({"--port", "COM1", "ports"});
    EXPECT_EQ(result.status, kExitNoAdapter);
    EXPECT_EQ(SearchLines(result.out),
              "COM1 (" + bench.Path() + "): opened, no answer to the DTR pulse\n");
}

TEST(PortsCommand, ALongDevicePathIsTriedAsIs) {
    vorn::test::PortEnvironment ports;
    const std::string path = "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0";
    const CliResult result = RunCliWith({"--port", path, "ports"});
    EXPECT_EQ(result.status, kExitNoAdapter);
    // A path given to --port is its own label, with no COM name and no brackets around it.
    EXPECT_EQ(SearchLines(result.out), path + ": could not open: missing (no such device)\n");
}

TEST(PortsCommand, IdentificationBytesAreEscaped) {
    sim::SimConfig odd;
    // One printable byte, one control byte, the escape character itself and one byte above ASCII.
    // The backslash is doubled so that it can't be mistaken for the start of an escape: the line
    // ends in V\x01\\\xff.
    odd.ident = {'V', 0x01, '\\', 0xFF};
    SimBench bench(odd);
    const CliResult result = bench.Run({"--port", bench.Path(), "ports"});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_EQ(SearchLines(result.out), bench.Path() + ": adapter found: V\\x01\\\\\\xff\n");

    sim::SimConfig zero;
    // A lone zero byte still counts as an answer, so the adapter is found and the byte is printed
    // as \x00.
    zero.identFault = sim::IdentFault::ZeroByte;
    SimBench zeroBench(zero);
    EXPECT_EQ(SearchLines(zeroBench.Run({"ports"}).out),
              "COM1 (" + zeroBench.Path() + "): adapter found: \\x00\n");
}

// A PC whose COM names come from its devices: ttyS0 the console, ttyS1 a legacy port without a
// UART, a USB converter with a stable name, a CDC-ACM board; COM2 set by its variable to a board.
TEST(PortsCommand, TheMappingComesFirstThenWhatTheSearchFound) {
    vorn::test::PortEnvironment ports;
    vorn::test::MachineTree machine;
    // The devices are added in a different order from the one expected below, so the result can't
    // depend on the order of creation.
    machine.Tty("ttyACM0", "cdc_acm");
    machine.Tty("ttyS1", "serial8250", 0);
    machine.Tty("ttyUSB0", "ftdi_sio");
    machine.Tty("ttyS0", "serial8250", 4);
    // A terminal without a driver shows up in neither the mapping nor the ports left out.
    machine.Tty("tty1", "");
    machine.Console("ttyS0");
    const std::string stable = "usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0";
    machine.ById(stable, "ttyUSB0");
    vorn::test::RunningSim board;
    ports.UseMachine(machine.Root().string());
    // COM2 is taken by its variable, so the two usable devices go around it: ttyUSB0 to COM1 and
    // ttyACM0 to COM3, with nothing left for COM4.
    ports.Set(2, board.SlavePath());

    const CliResult result = RunCliWith({"ports"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    const std::string usb = machine.Node("ttyUSB0");
    const std::string byId = (machine.Root() / "dev/serial/by-id" / stable).string();
    // The mapping names all four ports, but the search part ends at COM2 because the board there
    // answers; COM3 is mapped and not tried.
    const std::vector<std::string> lines = {
        "COM1: " + usb + " (driver ftdi_sio, " + byId + ")",
        "COM2: " + board.SlavePath() + " (from VORN_COM2)",
        "COM3: " + machine.Node("ttyACM0") + " (driver cdc_acm)",
        "COM4: no device",
        machine.Node("ttyS0") + " (driver serial8250): left out, kernel console",
        machine.Node("ttyS1") + " (driver serial8250): left out, no UART behind it",
        "",
        // The fixture's nodes are plain files.
        "COM1 (" + usb + "): could not open: not a serial device",
        "COM2 (" + board.SlavePath() + "): adapter found: VORN 2-Wire Sim 1.0",
    };
    std::string expected;
    for (const std::string& line : lines) {
        expected += line + "\n";
    }
    // The full text is compared, so the blank line between the two parts and the order of the
    // lines count as well.
    EXPECT_EQ(result.out, expected);
}

// A console opens only when named, by its variable or by --port, and then with a warning.
class NamedConsole : public testing::TestWithParam<bool> {};

// Runs once for each way to name the console: true passes the path with --port, false relies on
// the variable that already leads COM1 to the bench's board.
TEST_P(NamedConsole, OpensWithAWarning) {
    const bool byPort = GetParam();
    SimBench bench;
    vorn::test::MachineTree machine;
    // The board's terminal is listed as a kernel console of this machine.
    machine.Console(std::filesystem::path(bench.Path()).filename().string());
    ::setenv("VORN_SYSTEM_ROOT", machine.Root().c_str(), 1);  // the bench restores it

    std::vector<std::string> args{"raw", "start", "stop"};
    if (byPort) {
        // The option goes in front of the command word, since the words after raw are its
        // operations.
        args.insert(args.begin(), {"--port", bench.Path()});
    }
    const CliResult result = bench.Run(args);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    // The warning uses the same label as the search: the bare path for --port, the COM name with
    // the path in brackets otherwise.
    const std::string label = byPort ? bench.Path() : "COM1 (" + bench.Path() + ")";
    EXPECT_TRUE(result.err.starts_with("vorn-cli: warning: " + label + " is a kernel console"))
        << result.err;
    // The warning stays on standard error; the operations still run and their outcome lines are
    // unchanged.
    EXPECT_EQ(result.out, "start: ok\nstop: ok\n");
}

INSTANTIATE_TEST_SUITE_P(Names, NamedConsole, testing::Bool(),
                         [](const auto& info) { return info.param ? "Port" : "Variable"; });

}  // namespace
}  // namespace vorn::cli::test
