// Which device each port name designates.
#include "serial/PortNames.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "serial/CommEnvironment.h"
#include "tests/support/PortEnvironment.h"

namespace vorn {
namespace {

TEST(PortNames, ComNamesFollowTheirVariableElseNameNoDeviceWhereTheMachineHasNone) {
    test::PortEnvironment environment;  // discovery over a missing tree: no devices
    environment.Set(2, "/dev/pts/42");
    environment.Set(3, "");  // an empty variable counts as unset
    ::unsetenv("VORN_COM4");

    EXPECT_EQ(DevicePathForPort("COM2"), "/dev/pts/42");
    EXPECT_EQ(DevicePathForPort("COM3"), "");
    EXPECT_EQ(DevicePathForPort("COM4"), "");
    EXPECT_EQ(DevicePathForPort("COM12"), "");
}

// A snapshot taken earlier stands for the environment on its thread, as long as it is in force:
// what was set then, and nothing that was not.
TEST(PortNames, ASnapshotInForceIsReadInsteadOfTheEnvironment) {
    test::PortEnvironment environment;
    environment.Set(1, "/dev/pts/41");
    ::unsetenv("VORN_COM2");
    const CommEnvironment snapshot = CommReadEnvironment();
    environment.Set(1, "/dev/pts/51");
    environment.Set(2, "/dev/pts/52");
    {
        const CommEnvironmentScope scope(snapshot);
        EXPECT_EQ(DevicePathForPort("COM1"), "/dev/pts/41");
        EXPECT_EQ(DevicePathForPort("COM2"), "");
    }
    EXPECT_EQ(DevicePathForPort("COM1"), "/dev/pts/51");
    EXPECT_EQ(DevicePathForPort("COM2"), "/dev/pts/52");
}

// Names only: DevicePathForPort looks at no device for a name that is not COMn.
TEST(PortNames, OtherNamesArePaths) {
    for (const char* name : {"/dev/ttyUSB0", "COM", "COM0", "COMx", "com1", "COM1a", "ttyS0"}) {
        EXPECT_EQ(DevicePathForPort(name), name) << name;
    }
}

}  // namespace
}  // namespace vorn
