// A late reply during the scan never makes an address appear or vanish unnoticed.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"
#include "tests/transaction/DefaultBus.h"
#include "transaction/AddressProbe.h"

namespace vorn::transaction {
namespace {

using std::chrono::milliseconds;

// The address byte for A0 (the 81st write) is answered late: the scan must neither list an
// address where nothing answered nor drop a device without counting its probe as unanswered.
struct DelayCase {
    const char* name;
    int ms;  // from the command's arrival
};

using test::PrintTo;

class LateInScan : public testing::TestWithParam<DelayCase> {};

TEST_P(LateInScan, NoAddressIsListedOrLostOnALateReply) {
    sim::SimConfig config;
    config.pace = true;
    config.commandFault = sim::CommandFault::Late;
    config.faultCodes = {protocol::kCmdWrite};
    config.faultAt = {0xA0 / 2 + 1};
    config.lateReply = milliseconds(GetParam().ms);
    test::RunningSim board(config);
    test::PortEnvironment ports;
    ports.Set(1, board.SlavePath());
    CBusAdapter adapter;
    ASSERT_TRUE(adapter.IsFound());

    const ScanResult scan = ScanBus(adapter);
    EXPECT_FALSE(scan.adapterStopped);
    EXPECT_GE(scan.unanswered, 1);
    const std::set<std::uint8_t> devices(kDevices.begin(), kDevices.end());
    for (const AddressProbe& probe : scan.probes) {
        if (probe.Acknowledged()) {
            EXPECT_TRUE(devices.contains(probe.address)) << int{probe.address} << " listed";
        } else if (devices.contains(probe.address)) {
            EXPECT_FALSE(probe.Answered()) << int{probe.address} << " dropped unnoticed";
        }
    }
}

// Just after the write's 60 ms time-out, twice it, the delay of the first report, and a board
// busy for several probes.
INSTANTIATE_TEST_SUITE_P(Delays, LateInScan,
                         testing::Values(DelayCase{"JustAfterTheTimeOut", 70},
                                         DelayCase{"TwiceTheTimeOut", 120},
                                         DelayCase{"AsFirstReported", 200},
                                         DelayCase{"BoardBusyForSeveralProbes", 500}),
                         test::CaseName());

}  // namespace
}  // namespace vorn::transaction
