// The program as a whole, on this machine: the exit statuses and lines before any node is made
// (a bad line, a taken bus number, no CUSE). No test here lets it make a node.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"

namespace vorn::i2cd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts the built daemon with the given arguments, allows it 20 seconds to end, and returns its
// status and output for the tests to check. The statuses are told apart: 0 for help and version, 2
// for a bad command line, 1 for a bus or group that is refused, 3 when CUSE cannot be used. Each
// case is chosen to end the program before it makes a node.
test::ChildEnd RunDaemon(std::vector<std::string> args) {
    args.insert(args.begin(), VORN_I2CD_PATH);
    test::ChildProcess child(args);
    return child.RunToEnd(20s);
}

TEST(DaemonProgramTest, ABadLineIsAUsageError) {
    const test::ChildEnd end = RunDaemon({"--bus", "x"});
    EXPECT_EQ(end.status, 2);
    // The whole of stderr is compared, so a change to the usage text or to the bus range must be
    // made here too.
    EXPECT_EQ(end.err,
              "vorn-i2cd: --bus needs a bus number from 0 to 1048575, not 'x'\n"
              "Usage: vorn-i2cd [--port NAME] [--bus N] [--group NAME] [--window N] [-v]\n");
}

TEST(DaemonProgramTest, HelpAndVersion) {
    const test::ChildEnd help = RunDaemon({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vorn-i2cd")) << help.out;
    const test::ChildEnd version = RunDaemon({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("vorn-i2cd ")) << version.out;
}

TEST(DaemonProgramTest, ATakenBusIsRefusedSayingByWhat) {
    test::PortEnvironment ports;
    const fs::path root = fs::path(ports.LockDir()) / "machine";
    // An empty directory is enough to make bus 4 look taken, and it lies under the test's own
    // root, so the machine's real adapters play no part.
    fs::create_directories(root / "sys/class/i2c-dev/i2c-4");
    ::setenv("VORN_SYSTEM_ROOT", root.c_str(), 1);  // the environment restores it
    const test::ChildEnd end = RunDaemon({"--bus", "4"});
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, "vorn-i2cd: /dev/i2c-4 is taken by the kernel's I2C adapter i2c-4 (" +
                           (root / "sys/class/i2c-dev/i2c-4").string() +
                           "); --bus names another number\n");
}

TEST(DaemonProgramTest, AMissingGroupIsRefused) {
    const test::ChildEnd end = RunDaemon({"--group", "no-such-group-vorn"});
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, "vorn-i2cd: no group 'no-such-group-vorn' on this machine\n");
}

TEST(DaemonProgramTest, WithoutCuseItSaysWhyAndPointsToVornI2c) {
    // Skips only if the device both exists and can be opened for reading and writing; a missing
    // one and a forbidden one must both end in status 3.
    if (fs::exists("/dev/cuse") && ::access("/dev/cuse", R_OK | W_OK) == 0) {
        GTEST_SKIP() << "this machine has CUSE open to us: the daemon would make a node";
    }
    test::PortEnvironment ports;  // no board is touched: CUSE is asked first
    const test::ChildEnd end = RunDaemon({});
    EXPECT_EQ(end.status, 3);
    EXPECT_NE(end.err.find("vorn-i2cd: "), std::string::npos);
    EXPECT_NE(end.err.find("/dev/cuse"), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("vorn-i2c COMMAND"), std::string::npos) << end.err;
    // One newline in all: the reason and the pointer to the other program share a single line.
    EXPECT_EQ(std::count(end.err.begin(), end.err.end(), '\n'), 1) << end.err;
}

}  // namespace
}  // namespace vorn::i2cd
