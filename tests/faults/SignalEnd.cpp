#include "tests/faults/SignalEnd.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "cli/ExitCodes.h"
#include "tests/faults/CliRun.h"

namespace vorn::faults {

std::string SignalName(const testing::TestParamInfo<int>& info) {
    return std::string("SIG") + sigabbrev_np(info.param);
}

void ExpectEndedBy(vorn::test::ChildProcess& cli, int signal, std::string* err) {
    const auto wait = cli.WaitForExit(kRunLimit);
    ASSERT_TRUE(wait && WIFEXITED(*wait)) << "killed by the signal or still running";
    EXPECT_EQ(WEXITSTATUS(*wait), cli::kExitSignalBase + signal);
    const std::string written = cli.ErrorOutput();
    EXPECT_NE(written.find("stopped by signal " + std::to_string(signal)), std::string::npos);
    if (err != nullptr) {
        *err = written;
    }
}

std::vector<std::string>::const_iterator Find(const std::vector<std::string>& log,
                                              const std::string& line) {
    return std::find(log.begin(), log.end(), line);
}

}  // namespace vorn::faults
