// Open failures: errno to reason, and the words that carry the remedy or the detail.
#include "serial/CommOpenFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "serial/platform/UucpLock.h"

namespace vorn {
namespace {

TEST(OpenFailure, ErrnoOfTheOpenGivesTheReason) {
    struct Case {
        int error;
        CommOpenFailure reason;
    };
    for (const Case c :
         {Case{ENOENT, CommOpenFailure::Missing}, Case{ENXIO, CommOpenFailure::Missing},
          Case{EBUSY, CommOpenFailure::Busy}, Case{EWOULDBLOCK, CommOpenFailure::Busy},
          Case{EACCES, CommOpenFailure::PermissionDenied},
          Case{ENOTTY, CommOpenFailure::NotATerminal}, Case{EIO, CommOpenFailure::Other}}) {
        EXPECT_EQ(OpenFailureForError(c.error), c.reason) << std::strerror(c.error);
    }
}

TEST(OpenFailure, WordsCarryTheRemedyOrTheDetail) {
    struct Case {
        CommOpenError error;
        const char* part;
    };
    CommOpenError locked;
    locked.reason = CommOpenFailure::Locked;
    locked.lockOwner = 4242;
    for (const Case& c :
         {Case{{CommOpenFailure::PermissionDenied, EACCES}, "usermod -aG dialout"},
          Case{locked, "locked by process 4242"},
          Case{{CommOpenFailure::Other, EIO}, std::strerror(EIO)},
          Case{{CommOpenFailure::SettingsRefused, EINVAL}, std::strerror(EINVAL)}}) {
        EXPECT_NE(DescribeOpenFailure(c.error).find(c.part), std::string::npos)
            << DescribeOpenFailure(c.error);
    }
}

// Names only: nothing here opens or locks a device.
TEST(UucpLockName, NamesTheNodeBelowDevAsOtherProgramsDo) {
    struct Case {
        const char* path;
        const char* name;
    };
    for (const Case c :
         {Case{"/dev/ttyUSB0", "LCK..ttyUSB0"}, Case{"/dev/pts/3", "LCK..pts_3"},
          Case{"/dev/../dev/ttyACM1", "LCK..ttyACM1"}, Case{"/tmp/fixture/ttyS0", "LCK..ttyS0"}}) {
        EXPECT_EQ(platform::UucpLockName(c.path), c.name) << c.path;
    }
}

}  // namespace
}  // namespace vorn
