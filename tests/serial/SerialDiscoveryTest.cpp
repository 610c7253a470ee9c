// Discovery over fixture trees shaped like sysfs and /dev: which devices count, in which order
// COMn names them, their stable names and drivers, and what is left out.
#include "serial/SerialDiscovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "serial/PortNames.h"
#include "tests/serial/BoundedChild.h"
#include "tests/support/CaseName.h"
#include "tests/support/MachineTree.h"
#include "tests/support/PortEnvironment.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::MachineTree;
using vorn::test::PrintTo;

// A typical PC with a USB converter and a board behind a CDC-ACM link: ttyS0 is the console,
// ttyS1 a legacy port without hardware, ttyS2 and ttyS10 real, plus a virtual console and an
// onboard UART of another family.
void TypicalMachine(MachineTree& machine) {
    machine.Tty("ttyUSB1", "ftdi_sio");
    machine.Tty("ttyS10", "serial8250", 4);
    machine.Tty("ttyACM0", "cdc_acm");
    machine.Tty("ttyS1", "serial8250", 0);
    machine.Tty("ttyAMA0", "uart-pl011");
    machine.Tty("ttyS0", "serial", 4);
    machine.Tty("ttyUSB0", "ftdi_sio");
    machine.Tty("ttyS2", "serial8250", 4);
    machine.Tty("tty0", "");
    machine.Console("ttyS0");
    machine.Console("tty0");
    machine.ById("usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0", "ttyUSB0");
    machine.ById("usb-Arduino_Uno_7543-if00", "ttyACM0");
}

UartTypeProbe NeverAsked() {
    return [](const fs::path& node) -> std::optional<int> {
        ADD_FAILURE() << "the device itself was asked: " << node;
        return std::nullopt;
    };
}

TEST(SerialDiscovery, DevicesComeInComOrderWithTheirNamesDriversAndReasons) {
    MachineTree machine;
    TypicalMachine(machine);
    struct Expected {
        std::string name, driver, byId;
        LeftOut leftOut;
    };
    const std::vector<Expected> expected = {
        {"ttyS0", "serial", "", LeftOut::Console},
        {"ttyS1", "serial8250", "", LeftOut::PhantomUart},
        {"ttyS2", "serial8250", "", LeftOut::No},
        {"ttyS10", "serial8250", "", LeftOut::No},
        {"ttyUSB0", "ftdi_sio", "usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0", LeftOut::No},
        {"ttyUSB1", "ftdi_sio", "", LeftOut::No},
        {"ttyACM0", "cdc_acm", "usb-Arduino_Uno_7543-if00", LeftOut::No},
        {"ttyAMA0", "uart-pl011", "", LeftOut::No},
    };

    const std::vector<SerialDevice> devices = DiscoverSerialDevices(machine.Roots(), NeverAsked());
    ASSERT_EQ(devices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(devices[i].name, expected[i].name);
        EXPECT_EQ(devices[i].node, machine.Node(expected[i].name));
        EXPECT_EQ(devices[i].driver, expected[i].driver);
        EXPECT_EQ(devices[i].byId,
                  expected[i].byId.empty()
                      ? ""
                      : (machine.Root() / "dev/serial/by-id" / expected[i].byId).string());
        EXPECT_EQ(devices[i].leftOut, expected[i].leftOut);
    }
}

struct ProbeCase {
    const char* name;
    std::optional<int> answer;
    LeftOut expected;
};

const ProbeCase kProbeCases[] = {
    {"NoUart", 0, LeftOut::PhantomUart},
    {"Uart16550A", 4, LeftOut::No},
    {"CannotTell", std::nullopt, LeftOut::No},
};

class UartProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(UartProbeTest, TheDeviceIsAskedOnlyForAnOnboardPortWhoseSysfsEntryHasNoType) {
    const ProbeCase& c = GetParam();
    MachineTree machine;
    machine.Tty("ttyS3", "serial8250");
    machine.Tty("ttyUSB0", "pl2303");
    std::vector<fs::path> asked;
    const auto devices = DiscoverSerialDevices(machine.Roots(), [&](const fs::path& node) {
        asked.push_back(node);
        return c.answer;
    });
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].leftOut, c.expected);
    EXPECT_EQ(devices[1].leftOut, LeftOut::No);
    EXPECT_EQ(asked, std::vector<fs::path>{machine.Node("ttyS3")});
}

INSTANTIATE_TEST_SUITE_P(Answers, UartProbeTest, testing::ValuesIn(kProbeCases), test::CaseName());

TEST(SerialDiscovery, AMissingTreeHasNoDevices) {
    const DiscoveryRoots nowhere{"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/c"};
    EXPECT_TRUE(DiscoverSerialDevices(nowhere, NeverAsked()).empty());
}

// Stands in the tables below for the stable name of the typical machine's ttyUSB0, whose folder
// is known only once the machine is planted.
constexpr const char* kFtdiStable = "by-id of ttyUSB0";

struct ComCase {
    const char* name;
    std::map<int, std::string> variables;
    std::vector<std::string> devicePaths;  // COM1..COM4
};

const ComCase kComCases[] = {
    {"NoneSet", {}, {"ttyS2", "ttyS10", "ttyUSB0", "ttyUSB1"}},
    // A variable naming a discovered device by its stable name: that device is not given
    // to another COMn as well.
    {"Com2ByStableName", {{2, kFtdiStable}}, {"ttyS2", kFtdiStable, "ttyS10", "ttyUSB1"}},
    {"Com1Elsewhere", {{1, "/dev/pts/7"}}, {"/dev/pts/7", "ttyS2", "ttyS10", "ttyUSB0"}},
};

class ComPortsTest : public testing::Test {
  protected:
    ComPortsTest() { TypicalMachine(m_machine); }

    // The entry of a table, with the stable name in place of its stand-in.
    std::string Path(const std::string& entry) const {
        return entry == kFtdiStable ? m_stable : entry;
    }

    MachineTree m_machine;
    test::PortEnvironment m_environment;
    const std::string m_stable =
        (m_machine.Root() / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0")
            .string();
};

class ComAssignmentTest : public ComPortsTest, public testing::WithParamInterface<ComCase> {};

TEST_P(ComAssignmentTest, ComPortsAreTheFirstDevicesNotLeftOutAndVariablesTakeTheirSlot) {
    const ComCase& c = GetParam();
    const auto devices = DiscoverSerialDevices(m_machine.Roots(), NeverAsked());
    for (int n = 1; n <= 4; ++n) {
        m_environment.Set(n, c.variables.contains(n) ? Path(c.variables.at(n)) : "");
    }
    const std::vector<ComAssignment> ports = AssignComPorts(devices);
    ASSERT_EQ(ports.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        const ComAssignment& port = ports[static_cast<std::size_t>(n - 1)];
        const std::string want = Path(c.devicePaths[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(port.number, n);
        EXPECT_EQ(port.devicePath, want.starts_with("/") ? want : m_machine.Node(want)) << n;
        EXPECT_EQ(port.fromEnvironment, c.variables.contains(n)) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Variables, ComAssignmentTest, testing::ValuesIn(kComCases),
                         test::CaseName());

TEST_F(ComPortsTest, AVariableNamingADiscoveredDeviceCarriesItsStableNameAndDriver) {
    const auto devices = DiscoverSerialDevices(m_machine.Roots(), NeverAsked());
    m_environment.Set(2, m_stable);
    const ComAssignment com2 = AssignComPorts(devices)[1];
    ASSERT_TRUE(com2.device.has_value());
    EXPECT_EQ(com2.device->name, "ttyUSB0");
    EXPECT_EQ(com2.device->driver, "ftdi_sio");
}

TEST(SerialDiscovery, ProgramsFindTheMachineUnderTheSystemRootVariable) {
    MachineTree machine;
    TypicalMachine(machine);
    test::PortEnvironment environment;
    ::setenv("VORN_SYSTEM_ROOT", machine.Root().c_str(), 1);  // restored by the environment
    for (int n = 1; n <= 4; ++n) {
        environment.Set(n, "");
    }
    EXPECT_EQ(DevicePathForPort("COM1"), machine.Node("ttyS2"));
    EXPECT_EQ(DevicePathForPort("COM5"), machine.Node("ttyACM0"));
    EXPECT_EQ(DevicePathForPort("COM7"), "");  // the machine has six usable devices
    EXPECT_EQ(DiscoverSerialDevices().size(), 8u);
}

TEST(SerialDiscovery, ConsolesAreKnownThroughAnyPathToTheirNode) {
    MachineTree machine;
    TypicalMachine(machine);
    fs::create_symlink(machine.Node("ttyS0"), machine.Root() / "dev/console-link");
    EXPECT_TRUE(IsKernelConsole(machine.Node("ttyS0"), machine.Roots()));
    EXPECT_TRUE(IsKernelConsole(machine.Root() / "dev/console-link", machine.Roots()));
    EXPECT_FALSE(IsKernelConsole(machine.Node("ttyS2"), machine.Roots()));
    EXPECT_FALSE(IsKernelConsole(machine.Node("ttyUSB0"), machine.Roots()));
}

// ---- Files planted in the tree ----

// A fixture tree (and the programs' system root) may hold anything where a file is read: a FIFO
// whose open would block, a link that leads elsewhere, a file of gigabytes.
struct PlantedTree {
    const char* name;
    void (*plant)(const fs::path& root);
    LeftOut console;  // what becomes of ttyS0, a console by the file a link leads to
    bool probed;      // its UART type was asked of the device: the sysfs attribute was not taken
};

void Fifo(const fs::path& file) {
    fs::remove(file);
    ::mkfifo(file.c_str(), 0644);
}

// The real file beside it, and the link in its place.
void LinkTo(const fs::path& file, const std::string& text) {
    const fs::path target = file.string() + ".real";
    std::ofstream(target) << text;
    fs::remove(file);
    fs::create_symlink(target, file);
}

const PlantedTree kPlantedTrees[] = {
    {"ConsolesFifo", [](const fs::path& root) { Fifo(root / "proc/consoles"); }, LeftOut::No,
     false},
    {"ConsolesLink",
     [](const fs::path& root) { LinkTo(root / "proc/consoles", "ttyS0 -W- (EC p a) 4:64\n"); },
     LeftOut::No, false},
    {"ConsolesOfFourGigabytes",
     [](const fs::path& root) { fs::resize_file(root / "proc/consoles", 4ULL << 30); }, LeftOut::No,
     false},
    {"UartTypeFifo", [](const fs::path& root) { Fifo(root / "sys/class/tty/ttyS0/type"); },
     LeftOut::No, true},
    {"UartTypeLink", [](const fs::path& root) { LinkTo(root / "sys/class/tty/ttyS0/type", "0\n"); },
     LeftOut::No, true},
    {"UartTypeNotANumber",
     [](const fs::path& root) { std::ofstream(root / "sys/class/tty/ttyS0/type") << "4x\n"; },
     LeftOut::No, true},
};

class PlantedTreeTest : public ::testing::TestWithParam<PlantedTree> {};

TEST_P(PlantedTreeTest, DiscoveryEndsAndTakesOnlyRegularFilesAsTheyAre) {
    MachineTree machine;
    machine.Tty("ttyS0", "serial8250", 4);
    GetParam().plant(machine.Root());
    const auto discovered = test::RunBounded(10, [&] {
        bool probed = false;
        const auto devices = DiscoverSerialDevices(machine.Roots(), [&](const fs::path&) {
            probed = true;
            return std::optional<int>(4);
        });
        return devices.size() == 1 && devices[0].leftOut == GetParam().console &&
               probed == GetParam().probed &&
               !IsKernelConsole(machine.Node("ttyS0"), machine.Roots());
    });
    EXPECT_EQ(discovered, test::ChildEnd::Passed)
        << (discovered == test::ChildEnd::HungUp ? "hung" : "wrong devices or console");
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedTreeTest, ::testing::ValuesIn(kPlantedTrees),
                         test::CaseName());

}  // namespace
}  // namespace vorn
