// The search on a real machine: one port of any length, a search stopped between ports, why no
// adapter was found in one message, the devices left out, and a console that was named.
#include "adapter/SearchReport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/RunningSim.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A scratch directory of the test's own, removed at the end.
class ScratchDir {
  public:
    // The path carries the tag and the process id, so test processes running side by side keep
    // apart. The directory is cleared first because an earlier run that ended abruptly may have
    // left one under the same id. Two objects with the same tag in one process would share it, and
    // the second would wipe the first.
    explicit ScratchDir(const std::string& tag)
        : m_path(fs::temp_directory_path() /
                 ("vorn-adapter-" + tag + "-" + std::to_string(::getpid()))) {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~ScratchDir() { fs::remove_all(m_path); }
    // A copy's destructor would delete the directory while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& Path() const { return m_path; }

  private:
    fs::path m_path;
};

// A machine for discovery ($VORN_SYSTEM_ROOT): tty class entries, their nodes and the consoles.
class MachineRoot {
  public:
    // The empty proc/consoles gives Console() a file to append to. The tests declare their
    // PortEnvironment before the MachineRoot, so the variable is put back only after this tree has
    // been removed, and the adapter, declared last, is gone before both.
    MachineRoot() : m_dir("machine") {
        fs::create_directories(Root() / "sys/class/tty");
        fs::create_directories(Root() / "dev");
        fs::create_directories(Root() / "proc");
        std::ofstream(Root() / "proc/consoles");
        ::setenv("VORN_SYSTEM_ROOT", Root().c_str(), 1);  // PortEnvironment restores it
    }
    const fs::path& Root() const { return m_dir.Path(); }

    // An onboard UART with its sysfs type (0: none behind it).
    void Uart(const std::string& name, int type) {
        // The entry is a real directory whose "device" link leads to sys/devices. The node under
        // dev is an empty regular file, enough for devices that are expected to be skipped. A
        // second call with the same name throws, because the link already exists.
        const fs::path entry = Root() / "sys/class/tty" / name;
        fs::create_directories(Root() / "sys/devices" / name);
        fs::create_directories(entry);
        fs::create_directory_symlink(Root() / "sys/devices" / name, entry / "device");
        std::ofstream(entry / "type") << type << '\n';
        std::ofstream(Root() / "dev" / name);
    }
    void Console(const std::string& kernelName) {
        // Appending lets several consoles add up. Only the first column differs between calls, and
        // the temporary stream closes at the end of the statement, so the line is on disk before
        // an adapter looks.
        std::ofstream(Root() / "proc/consoles", std::ios::app)
            << kernelName << "                -W- (EC p a)    4:64\n";
    }

  private:
    ScratchDir m_dir;
};

// Four ports fail in four different ways, and the whole message is compared, so the order of the
// lines, the escaping and the absence of a final newline all count.
TEST(SearchReport, EachPortSaysWhyItWasNotTheAdapterInOneMessage) {
    test::PortEnvironment ports;
    ScratchDir scratch("report");
    const std::string missing = "/nonexistent/vorn-\x1b[1m";  // a control sequence, escaped
    const fs::path plainFile = scratch.Path() / "not-a-tty";
    std::ofstream(plainFile) << "x";
    test::RunningSim silent([] {
        sim::SimConfig config;
        config.identFault = sim::IdentFault::Silent;
        return config;
    }());
    test::PtyPeer held;  // another program holds the device for its exclusive use
    // An flock belongs to the open file description and not to the process, so this lock conflicts
    // with one tried through another open of the same device, even from this test itself.
    const int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ports.Set(1, missing);
    ports.Set(2, plainFile.string());
    ports.Set(3, silent.SlavePath());
    ports.Set(4, held.SlavePath());

    // The search runs inside the constructor, so all four ports must be set before it, and the
    // holder may be closed only after it.
    const CBusAdapter adapter;
    ::close(holder);
    EXPECT_FALSE(adapter.IsFound());
    EXPECT_EQ(NoAdapterMessage(adapter),
              "no adapter found\n"
              "  COM1 (/nonexistent/vorn-\\x1b[1m): could not open: missing (no such device)\n"
              "  COM2 (" +
                  plainFile.string() +
                  "): could not open: not a serial device\n"
                  "  COM3 (" +
                  silent.SlavePath() +
                  "): opened, no answer to the DTR pulse\n"
                  "  COM4 (" +
                  held.SlavePath() + "): could not open: busy (another program holds the port)");
    EXPECT_EQ(ConsoleWarning(adapter), "");
}

TEST(SearchReport, TheDevicesTheSearchLeftOutAreNamed) {
    test::PortEnvironment ports;
    MachineRoot machine;
    // Each device has just one reason to be left out: ttyS0 has a UART type but is a console,
    // while ttyS1 is no console but has type 0.
    machine.Uart("ttyS0", 4);
    machine.Console("ttyS0");
    machine.Uart("ttyS1", 0);
    for (int n = 1; n <= 4; ++n) {
        ports.Set(n, "");  // every COMn from the machine's devices, and it has none to offer
    }
    const CBusAdapter adapter;
    EXPECT_FALSE(adapter.IsFound());
    const std::string dev = (machine.Root() / "dev").string();
    EXPECT_EQ(SearchReport(adapter),
              "COM1: no such serial device on this machine\n"
              "COM2: no such serial device on this machine\n"
              "COM3: no such serial device on this machine\n"
              "COM4: no such serial device on this machine\n" +
                  dev + "/ttyS0: skipped (kernel console)\n" + dev +
                  "/ttyS1: skipped (no UART behind it)\n");
}

TEST(SearchReport, ANamedConsoleIsOpenedWithAWarning) {
    test::PortEnvironment ports;
    test::RunningSim board;
    MachineRoot machine;
    // The kernel name is the last part of the resolved path: a slave at /dev/pts/5 is entered as
    // "5".
    machine.Console(fs::canonical(board.SlavePath()).filename().string());
    ports.Set(1, board.SlavePath());

    const CBusAdapter adapter;
    ASSERT_TRUE(adapter.IsFound());
    EXPECT_TRUE(adapter.OnConsole());
    EXPECT_EQ(ConsoleWarning(adapter),
              "warning: COM1 (" + board.SlavePath() +
                  ") is a kernel console; it was opened only because it was named, and its "
                  "settings are given back at close\n");
}

TEST(AdapterSearch, AStopRequestBetweenPortsOpensNoFurtherPort) {
    test::PortEnvironment ports;  // COM1 missing
    test::RunningSim board;
    ports.Set(2, board.SlavePath());
    // The first question gives 1 > 1, false, so COM1 is tried; the second gives 2 > 1, true, so
    // the search ends before COM2, where a working board waits.
    int asked = 0;
    const CBusAdapter adapter(
        SearchRequest{.port = "", .cancelled = [&asked] { return ++asked > 1; }});
    EXPECT_FALSE(adapter.IsFound());
    EXPECT_EQ(adapter.Attempts().size(), 1u);
    // The port at which the search stopped counts as untried too, so COM2 heads the list.
    EXPECT_EQ(adapter.Untried(), (std::vector<std::string>{"COM2", "COM3", "COM4"}));
    EXPECT_TRUE(board.LogLines().empty()) << "COM2 was opened after the stop request";
    EXPECT_TRUE(
        NoAdapterMessage(adapter).ends_with("search interrupted: COM2, COM3, COM4 not tried"));
}

TEST(AdapterSearch, AGivenDevicePathOfAnyLengthIsOpenedWhole) {
    test::PortEnvironment ports;
    test::RunningSim board;
    ScratchDir scratch("long");
    // The directory name alone has 150 characters. A path cut short anywhere would name no device,
    // and the open would fail.
    const fs::path deep = scratch.Path() / std::string(150, 'd');
    fs::create_directories(deep);
    const fs::path link = deep / "usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0";
    fs::create_symlink(board.SlavePath(), link);

    const CBusAdapter adapter(link.c_str());
    ASSERT_TRUE(adapter.IsFound()) << NoAdapterMessage(adapter);
    // The link's own path is reported, not the slave it leads to, and a port given by path is
    // described without a COM number.
    EXPECT_EQ(adapter.PortName(), link.string());
    EXPECT_EQ(DescribeAttempt(adapter.Attempts()[0]),
              link.string() + ": adapter found: VORN 2-Wire Sim 1.0");
}

}  // namespace
}  // namespace vorn
