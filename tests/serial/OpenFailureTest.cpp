// Open failures: errno to reason, and the words that carry the remedy or the detail.
#include "serial/CommOpenFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "serial/platform/UucpLock.h"
#include "tests/support/CaseName.h"

namespace vorn {
namespace {

using vorn::test::PrintTo;

struct ErrnoCase {
    const char* name;
    int error;
    CommOpenFailure reason;
};

// Missing and Busy are each reached from two errors: ENOENT means no such node, ENXIO a node with
// no device behind it; EBUSY is what a terminal's exclusive flag gives, EWOULDBLOCK what a lock
// already held gives. EIO stands for errors without a reason of their own.
const ErrnoCase kErrnoCases[] = {
    {"NoSuchFileIsMissing", ENOENT, CommOpenFailure::Missing},
    {"NoSuchDeviceIsMissing", ENXIO, CommOpenFailure::Missing},
    {"BusyIsBusy", EBUSY, CommOpenFailure::Busy},
    {"WouldBlockIsBusy", EWOULDBLOCK, CommOpenFailure::Busy},
    {"AccessDeniedIsPermissionDenied", EACCES, CommOpenFailure::PermissionDenied},
    {"NotATtyIsNotATerminal", ENOTTY, CommOpenFailure::NotATerminal},
    {"InputOutputErrorIsOther", EIO, CommOpenFailure::Other},
};

class OpenFailureReason : public testing::TestWithParam<ErrnoCase> {};

TEST_P(OpenFailureReason, ErrnoOfTheOpenGivesTheReason) {
    const ErrnoCase& c = GetParam();
    EXPECT_EQ(OpenFailureForError(c.error), c.reason) << std::strerror(c.error);
}

INSTANTIATE_TEST_SUITE_P(Errors, OpenFailureReason, testing::ValuesIn(kErrnoCases),
                         test::CaseName());

// Sets the owner by name, since the table's other rows give only a reason and an errno.
CommOpenError LockedBy4242() {
    CommOpenError locked;
    locked.reason = CommOpenFailure::Locked;
    locked.lockOwner = 4242;
    return locked;
}

struct WordsCase {
    const char* name;
    CommOpenError error;
    // A string of its own, because strerror may reuse its buffer and the table calls it for both
    // EIO and EINVAL.
    std::string part;
};

const WordsCase kWordsCases[] = {
    {"PermissionDeniedNamesTheGroupToJoin",
     {CommOpenFailure::PermissionDenied, EACCES},
     "usermod -aG dialout"},
    {"LockedNamesTheOwner", LockedBy4242(), "locked by process 4242"},
    {"OtherCarriesTheSystemError", {CommOpenFailure::Other, EIO}, std::strerror(EIO)},
    {"SettingsRefusedCarriesTheSystemError",
     {CommOpenFailure::SettingsRefused, EINVAL},
     std::strerror(EINVAL)},
};

class OpenFailureWords : public testing::TestWithParam<WordsCase> {};

TEST_P(OpenFailureWords, CarryTheRemedyOrTheDetail) {
    const WordsCase& c = GetParam();
    // Only the part is looked for, so the wording around it may change, but the remedy, the
    // process number or the system's error text may not go missing.
    EXPECT_NE(DescribeOpenFailure(c.error).find(c.part), std::string::npos)
        << DescribeOpenFailure(c.error);
}

INSTANTIATE_TEST_SUITE_P(Failures, OpenFailureWords, testing::ValuesIn(kWordsCases),
                         test::CaseName());

struct LockNameCase {
    const char* name;
    const char* path;
    const char* lockName;
};

// The name is LCK.. plus the path below /dev with slashes turned to underscores, so /dev/pts/3
// gives pts_3. Dot-dot steps are resolved, and a node outside /dev keeps just its last part:
// /tmp/fixture/ttyS0 gives ttyS0.
const LockNameCase kLockNameCases[] = {
    {"UsbSerialBelowDev", "/dev/ttyUSB0", "LCK..ttyUSB0"},
    {"PseudoTerminalInASubfolder", "/dev/pts/3", "LCK..pts_3"},
    {"PathThroughDotDot", "/dev/../dev/ttyACM1", "LCK..ttyACM1"},
    {"NodeOutsideDev", "/tmp/fixture/ttyS0", "LCK..ttyS0"},
};

// Names only: nothing here opens or locks a device.
class UucpLockName : public testing::TestWithParam<LockNameCase> {};

// A lock file keeps other programs out only if they work out the same name for the device.
TEST_P(UucpLockName, NamesTheNodeBelowDevAsOtherProgramsDo) {
    const LockNameCase& c = GetParam();
    EXPECT_EQ(platform::UucpLockName(c.path), c.lockName) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Paths, UucpLockName, testing::ValuesIn(kLockNameCases), test::CaseName());

}  // namespace
}  // namespace vorn
