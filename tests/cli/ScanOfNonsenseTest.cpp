// scan on adapters whose replies make no sense: neither its text nor its JSON presents a bus.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "adapter/AdapterProtocol.h"
#include "cli/ExitCodes.h"
#include "tests/cli/JsonDocument.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/WireCommands.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using sim::CommandFault;
using vorn::test::PrintTo;

// Boards whose starts or stops are answered with something else than their success code: no
// address of theirs is found or absent, and neither the text nor the JSON presents the bus.
struct NonsenseCase {
    const char* name;
    vorn::sim::SimConfig board;
    const char* firstFailure;  // of the start, or the stop where the start was fine
};

vorn::sim::SimConfig AnswersB1() {
    vorn::sim::SimConfig config = WithFault(CommandFault::FixedReply);
    config.fixedReply.Push(0xB1);
    return config;
}

class ScanOfNonsense : public testing::TestWithParam<NonsenseCase> {};

TEST_P(ScanOfNonsense, IsNeitherAnEmptyNorAFullBus) {
    SimBench bench(GetParam().board);
    const CliResult list = bench.Run({"scan", "--list"});
    EXPECT_EQ(list.status, kExitBusFailure);
    EXPECT_EQ(list.out, "") << "a list that is not the bus";
    EXPECT_NE(list.err.find("the adapter's replies were not understood on 128 of 128 probes"),
              std::string::npos)
        << list.err;
    EXPECT_NE(list.err.find(GetParam().firstFailure), std::string::npos) << list.err;
    EXPECT_NE(list.err.find("found so far: No Addresses Found"), std::string::npos) << list.err;

    const CliResult json = bench.Run({"--json", "scan", "-a"});
    EXPECT_EQ(json.status, kExitBusFailure);
    const auto result = ParseJson(json.out)["result"];
    EXPECT_EQ(result["complete"], false);
    EXPECT_EQ(result["notUnderstood"], kProbes);
    EXPECT_TRUE(result["found"].empty()) << result["found"];
    EXPECT_EQ(result["cells"][0x50]["state"], "not-understood");
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ScanOfNonsense,
    testing::Values(
        NonsenseCase{"Echo", WithFault(CommandFault::Echo), "start failed on 128 of 128 probes"},
        NonsenseCase{"WrongStatus", WithFault(CommandFault::WrongStatus),
                     "(first: wrong status 0xb1)"},
        NonsenseCase{"WrongStatusToStops",
                     WithFault(CommandFault::WrongStatus, {protocol::kCmdStop}),
                     "stop failed on 128 of 128 probes (first: wrong status 0xb2)"},
        NonsenseCase{"B1ToEverything", AnswersB1(), "start failed on 128 of 128 probes"}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli::test
