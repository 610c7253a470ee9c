// What the daemon settles before it serves: its command line, the bus number it takes and what
// it refuses, the service manager's message, the node's owner and mode.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "i2cd/BusNumber.h"
#include "i2cd/DaemonOptions.h"
#include "i2cd/NodeAccess.h"
#include "i2cd/SystemdNotify.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cd {
namespace {

namespace fs = std::filesystem;
using vorn::test::PrintTo;

// Tests the daemon's start-up helpers from tables, scratch directories and a real socket. Two
// tables feed parameterized suites that pass an argument list to ParseDaemonOptions and check
// which alternative of the returned variant it holds: options or an error text; actions have a
// test of their own. The bus tests build a small dev and sys tree and pass its roots in. The
// notify tests bind a datagram socket and set NOTIFY_SOCKET only around the call. Temporary names
// carry the process id, so test processes running side by side do not collide.
struct AcceptedLine {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> port;
    std::optional<unsigned long> bus;
    std::string group;
    bool verbose;
};

// An empty optional means the option was not given, which must stay distinct from the bus 0 of
// WithEquals. The group has no such state and falls back to "i2c". HighestBus holds the upper end:
// 1048575 is 0xFFFFF, and kRefused has the next number.
const AcceptedLine kAccepted[] = {
    {"Nothing", {}, {}, {}, "i2c", false},
    {"Everything",
     {"--port", "COM2", "--bus", "7", "--group", "wheel", "-v"},
     "COM2",
     7,
     "wheel",
     true},
    {"WithEquals",
     {"--port=/dev/ttyUSB0", "--bus=0", "--group=i2c"},
     "/dev/ttyUSB0",
     0,
     "i2c",
     false},
    {"HighestBus", {"--bus", "1048575"}, {}, 0xFFFFF, "i2c", false},
};

class AcceptedLineTest : public testing::TestWithParam<AcceptedLine> {};

TEST_P(AcceptedLineTest, Options) {
    const ParsedDaemon parsed = ParseDaemonOptions(GetParam().args);
    const auto* options = std::get_if<DaemonOptions>(&parsed);
    // get_if gives null when the variant holds an action or an error text, so this has to stop the
    // test before the pointer is used.
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->port, GetParam().port);
    EXPECT_EQ(options->bus, GetParam().bus);
    EXPECT_EQ(options->group, GetParam().group);
    EXPECT_EQ(options->verbose, GetParam().verbose);
}

// Kept out of the table because AcceptedLine has no field for the window.
TEST(DaemonOptionsTest, TheWindowIsTaken) {
    const ParsedDaemon parsed = ParseDaemonOptions({"--window=8"});
    ASSERT_TRUE(std::holds_alternative<DaemonOptions>(parsed));
    EXPECT_EQ(std::get<DaemonOptions>(parsed).window, 8);
}

INSTANTIATE_TEST_SUITE_P(DaemonOptions, AcceptedLineTest, testing::ValuesIn(kAccepted),
                         test::CaseName());

struct RefusedLine {
    const char* name;
    std::vector<std::string> args;
    std::string error;
};

// Each text is compared whole, so rewording a message in the parser means changing it here too. An
// empty --port= counts as a missing one. A missing --bus value drops the "not ..." part, while a
// missing --window value is quoted as ''.
const RefusedLine kRefused[] = {
    {"UnknownOption", {"--fast"}, "unknown option '--fast'"},
    {"Operand", {"i2cget"}, "unexpected operand 'i2cget'"},
    {"PortWithoutName", {"--port"}, "--port needs a port name (COMn or a device path)"},
    {"EmptyPort", {"--port="}, "--port needs a port name (COMn or a device path)"},
    {"BusNotANumber", {"--bus", "x1"}, "--bus needs a bus number from 0 to 1048575, not 'x1'"},
    {"BusTooHigh",
     {"--bus", "1048576"},
     "--bus needs a bus number from 0 to 1048575, not '1048576'"},
    {"BusMissing", {"--bus"}, "--bus needs a bus number from 0 to 1048575"},
    {"GroupMissing", {"--group"}, "--group needs a group name"},
    {"WindowTooWide", {"--window", "65"}, "--window needs a number of commands, 1 to 64, not '65'"},
    {"WindowMissing", {"--window"}, "--window needs a number of commands, 1 to 64, not ''"},
};

class RefusedLineTest : public testing::TestWithParam<RefusedLine> {};

TEST_P(RefusedLineTest, Words) {
    const ParsedDaemon parsed = ParseDaemonOptions(GetParam().args);
    const auto* error = std::get_if<std::string>(&parsed);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(DaemonOptions, RefusedLineTest, testing::ValuesIn(kRefused),
                         test::CaseName());

TEST(DaemonOptionsTest, HelpAndVersionWinOverTheRest) {
    // The valid --bus before -h does not turn the result into options. std::get throws if another
    // alternative is held, which fails the test.
    EXPECT_EQ(std::get<DaemonAction>(ParseDaemonOptions({"--bus", "3", "-h"})), DaemonAction::Help);
    EXPECT_EQ(std::get<DaemonAction>(ParseDaemonOptions({"-V"})), DaemonAction::Version);
    EXPECT_EQ(std::get<DaemonAction>(ParseDaemonOptions({"--version"})), DaemonAction::Version);
}

// A scratch machine: the kernel's adapters, CUSE's devices and /dev, each a name only.
class MachineBuses : public testing::Test {
  protected:
    // The fixture is built anew for each test and its destructor removes the tree, so the tests
    // can share one path as long as they run one after another in the process.
    MachineBuses()
        : m_root(fs::temp_directory_path() / ("vorn-i2cd-buses-" + std::to_string(::getpid()))) {
        fs::create_directories(m_root / "dev");
        fs::create_directories(m_root / "sys/class/i2c-dev");
        fs::create_directories(m_root / "sys/class/cuse");
    }
    ~MachineBuses() override { fs::remove_all(m_root); }

    // The temporary stream closes the file at the end of the statement. The parent directory must
    // exist already, since a stream that cannot open its file reports nothing here.
    void Touch(const fs::path& relative) { std::ofstream(m_root / relative).put('\n'); }
    BusRoots Roots() const { return {m_root / "dev", m_root / "sys"}; }

    fs::path m_root;
};

// Numbers 0 to 4 are each taken in a different way, so 5 comes out only if every one of them is
// noticed. Were the dangling link overlooked, for example, the answer would be 3.
TEST_F(MachineBuses, TheLowestNumberNothingHas) {
    EXPECT_EQ(LowestFreeBus(Roots()), 0u);
    fs::create_directory(m_root / "sys/class/i2c-dev/i2c-0");  // an adapter without a node yet
    Touch("dev/i2c-1");
    fs::create_directory(m_root / "sys/class/cuse/i2c-2");  // a node udev has not made yet
    fs::create_symlink("nowhere", m_root / "dev/i2c-3");    // a dangling link counts
    fs::create_directories(m_root / "dev/i2c");
    Touch("dev/i2c/4");
    EXPECT_EQ(LowestFreeBus(Roots()), 5u);
}

// Bus 0 has both an adapter and a node, and the adapter is the one named. Bus 5 has a node and a
// CUSE entry, which are joined in one text; 6 and 7 have one of the two each. The empty string
// means the number is free.
TEST_F(MachineBuses, ATakenNumberSaysByWhat) {
    fs::create_directory(m_root / "sys/class/i2c-dev/i2c-0");
    Touch("dev/i2c-0");
    Touch("dev/i2c-5");
    fs::create_directory(m_root / "sys/class/cuse/i2c-5");
    Touch("dev/i2c-6");
    fs::create_directory(m_root / "sys/class/cuse/i2c-7");
    const std::string sys = (m_root / "sys").string();
    const std::string dev = (m_root / "dev").string();
    EXPECT_EQ(BusTakenBy(Roots(), 0),
              "the kernel's I2C adapter i2c-0 (" + sys + "/class/i2c-dev/i2c-0)");
    EXPECT_EQ(BusTakenBy(Roots(), 5),
              "the node " + dev + "/i2c-5, a CUSE device (another vorn-i2cd?)");
    EXPECT_EQ(BusTakenBy(Roots(), 6), "the node " + dev + "/i2c-6");
    EXPECT_EQ(BusTakenBy(Roots(), 7), "the CUSE device i2c-7 (another vorn-i2cd?)");
    EXPECT_EQ(BusTakenBy(Roots(), 8), "");
}

// The service manager's end of $NOTIFY_SOCKET, as a path or an abstract name.
class NotifySocket {
  public:
    explicit NotifySocket(bool abstract) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "vorn-i2cd-notify-" + std::to_string(::getpid());
        // The @ is how the environment variable spells an abstract name. In the socket address
        // that first byte has to be zero instead.
        m_name = abstract ? "@" + name : (fs::temp_directory_path() / name).string();
        std::memcpy(address.sun_path, m_name.data(), m_name.size());
        // A path socket leaves its file behind and bind fails on an existing one, so the file is
        // unlinked before binding and again in the destructor. An abstract name vanishes with its
        // socket.
        if (abstract) {
            address.sun_path[0] = '\0';
        } else {
            ::unlink(m_name.c_str());
        }
        // The length ends exactly at the name. In an abstract address every byte counts, so
        // passing the full structure size would bind a different name, padded with zeros.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + m_name.size());
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length), 0);
        m_abstract = abstract;
    }
    ~NotifySocket() {
        ::close(m_fd);
        if (!m_abstract) {
            ::unlink(m_name.c_str());
        }
    }
    const std::string& Name() const { return m_name; }
    std::string Receive() const {
        char buffer[256];
        // Without waiting, an empty queue gives an empty string at once, so a test can check that
        // nothing was sent without hanging.
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

  private:
    int m_fd = -1;
    std::string m_name;
    bool m_abstract = false;
};

class NotifyTest : public testing::TestWithParam<bool> {};

TEST_P(NotifyTest, OneDatagramToTheNamedSocket) {
    const NotifySocket socket(GetParam());
    ::setenv("NOTIFY_SOCKET", socket.Name().c_str(), 1);
    EXPECT_TRUE(NotifyServiceManager("READY=1"));
    ::unsetenv("NOTIFY_SOCKET");
    // A local datagram is queued by the time the send returns, so no wait is needed before
    // receiving.
    EXPECT_EQ(socket.Receive(), "READY=1");
    EXPECT_FALSE(NotifyServiceManager("READY=1"));  // no service manager asked
    EXPECT_EQ(socket.Receive(), "");
}

INSTANTIATE_TEST_SUITE_P(Sockets, NotifyTest, testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Abstract" : "Path"; });

// The plain test can share the suite name because the parameterized one is registered as
// Sockets/NotifyTest. The name used here starts with neither a slash nor an @.
TEST(NotifyTest, ANameThatIsNoSocketIsRefused) {
    ::setenv("NOTIFY_SOCKET", "relative/name", 1);
    EXPECT_FALSE(NotifyServiceManager("READY=1"));
    ::unsetenv("NOTIFY_SOCKET");
}

TEST(NodeAccessTest, RootAndTheGroupReadAndWrite) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to a group needs root";
    }
    const fs::path node =
        fs::temp_directory_path() / ("vorn-i2cd-node-" + std::to_string(::getpid()));
    // The file starts at 0600, so finding 0660 later shows that the call changed the mode.
    std::ofstream(node).put('\n');
    ::chmod(node.c_str(), 0600);
    const std::optional<gid_t> group = GroupId("nogroup");
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(SetNodeAccess(node, *group), "");
    struct stat info {};
    ASSERT_EQ(::stat(node.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the set-id and sticky bits, so a stray one of
    // those would fail the test too.
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, *group);
    fs::remove(node);
    // With the node gone the same call has to return a text, where success gave an empty one.
    EXPECT_NE(SetNodeAccess(node, *group).find("could not give"), std::string::npos);
    EXPECT_FALSE(GroupId("no-such-group-vorn").has_value());
}

}  // namespace
}  // namespace vorn::i2cd
