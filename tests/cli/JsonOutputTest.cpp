// --json against the simulator: the result, every exchange and the failure in one document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"

namespace vorn::cli::test {
namespace {

TEST(JsonOutput, CarriesTheResultTheExchangesAndTheFailure) {
    SimBench bench;
    const CliResult scan = bench.Run({"--json", "scan", "0x48", "0x50"});
    EXPECT_EQ(scan.status, kExitOk) << scan.err;
    const auto found = nlohmann::json::parse(scan.out);
    EXPECT_EQ(found["command"], "scan");
    EXPECT_EQ(found["status"], 0);
    EXPECT_EQ(found["result"]["found"], (std::vector<int>{0x48, 0x50}));
    EXPECT_EQ(found["result"]["cells"].size(), 9u);
    EXPECT_EQ(found["result"]["cells"][1]["state"], "absent");
    EXPECT_EQ(found["operations"].size(), 9u * 3);
    EXPECT_EQ(found["operations"][1]["sent"], (std::vector<int>{0xA1, 0x90}));
    EXPECT_EQ(found["operations"][1]["received"], (std::vector<int>{0xB1}));

    const CliResult get = bench.Run({"--json", "get", "-y", "0x68", "0x08", "i", "2"});
    EXPECT_EQ(nlohmann::json::parse(get.out)["result"]["bytes"].size(), 2u);

    const CliResult failed = bench.Run({"--json", "get", "-y", "0x51", "0"});
    EXPECT_EQ(failed.status, kExitBusFailure);
    const auto document = nlohmann::json::parse(failed.out);
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(document["status"], kExitBusFailure);
    EXPECT_EQ(document["errors"],
              (std::vector<std::string>{"get: address byte 0xa2: not acknowledged (status 0xe1)"}));
    EXPECT_EQ(document["operations"][1]["verdict"], "not acknowledged (status 0xe1)");

    const CliResult usage = bench.Run({"--json", "get", "010"});
    EXPECT_EQ(usage.status, kExitUsage);
    EXPECT_EQ(nlohmann::json::parse(usage.out)["status"], kExitUsage);
}

}  // namespace
}  // namespace vorn::cli::test
