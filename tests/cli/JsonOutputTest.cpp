// --json against the simulator: the result, every exchange and the failure in one document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/JsonDocument.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/UnknownCommand.h"
#include "tests/support/PortEnvironment.h"

namespace vorn::cli::test {
namespace {

// The runs share one bench, and the clock's RAM at 0x08 carries the word from the set to the get
// after it.
TEST(JsonOutput, CarriesTheResultTheExchangesAndTheFailure) {
    SimBench bench;
    const CliResult scan = bench.Run({"--json", "scan", "-q", "0x48", "0x50"});
    EXPECT_EQ(scan.status, kExitOk) << scan.err;
    const auto found = ParseJson(scan.out);
    EXPECT_EQ(found["command"], "scan");
    EXPECT_EQ(found["port"], "COM1");
    EXPECT_EQ(found["device"], bench.Path());
    EXPECT_EQ(found["status"], 0);
    EXPECT_EQ(found["result"]["probe"], "write");
    EXPECT_EQ(found["result"]["found"], (std::vector<int>{0x48, 0x50}));
    // 0x48 to 0x50 is nine addresses, found or not; cell 1 is 0x49, where nothing answers.
    EXPECT_EQ(found["result"]["cells"].size(), 9u);
    EXPECT_EQ(found["result"]["cells"][1]["state"], "absent");
    // Each probe is a start, an address byte and a stop, so nine addresses give 27 operations.
    // Operation 1 is the first address byte: 0x48 shifted left by one is 0x90.
    EXPECT_EQ(found["operations"].size(), 9u * 3);
    EXPECT_EQ(found["operations"][1]["sent"], (std::vector<int>{0xA1, 0x90}));
    EXPECT_EQ(found["operations"][1]["received"], (std::vector<int>{0xB1}));

    const CliResult get = bench.Run({"--json", "get", "-y", "0x68", "0x08", "i", "2"});
    EXPECT_EQ(ParseJson(get.out)["result"]["bytes"].size(), 2u);

    // A word is a value in both directions; set also gives the bytes as they went out.
    const auto set = ParseJson(
        bench.Run({"--json", "set", "-y", "-r", "0x68", "0x08", "0x1234", "w"}).out)["result"];
    EXPECT_EQ(set["value"], 0x1234);
    // A word goes out low byte first, so 0x1234 is sent as 0x34, 0x12. The -r option adds the
    // value read back.
    EXPECT_EQ(set["written"], (std::vector<int>{0x34, 0x12}));
    EXPECT_EQ(set["readBackValue"], 0x1234);
    const auto word =
        ParseJson(bench.Run({"--json", "get", "-y", "0x68", "0x08", "w"}).out)["result"];
    EXPECT_EQ(word["value"], 0x1234);

    const CliResult failed = bench.Run({"--json", "get", "-y", "0x51", "0"});
    EXPECT_EQ(failed.status, kExitBusFailure);
    // A failed command still prints a whole document on standard output, with its error worded as
    // on the terminal but without the "vorn-cli: " prefix.
    const auto document = ParseJson(failed.out);
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(document["status"], kExitBusFailure);
    EXPECT_EQ(document["errors"],
              (std::vector<std::string>{
                  "get: address 0x51 (write, byte 0xa2): not acknowledged (status 0xe1)"}));
    // Operation 0 is the start, which succeeds; operation 1 is the refused address byte.
    EXPECT_EQ(document["operations"][1]["verdict"], "not acknowledged (status 0xe1)");

    const CliResult transfer = bench.Run({"--json", "transfer", "-y", "w1@0x50", "0", "r1@0x51"});
    const auto failedMessage = ParseJson(transfer.out)["result"]["failedMessage"];
    // Messages count from 0: the write to 0x50 is message 0 and goes through, the read from 0x51
    // is message 1. Standard error still carries the text form beside the document.
    EXPECT_EQ(failedMessage, 1);
    EXPECT_NE(transfer.err.find("msg 1 (r1@0x51)"), std::string::npos) << "numbered alike";

    // Options after the command, as the usage error names its command.
    const CliResult usage = bench.Run({"get", "010", "--json"});
    // The line is refused for its arguments, yet the --json behind them still takes effect.
    EXPECT_EQ(usage.status, kExitUsage);
    const auto refused = ParseJson(usage.out);
    EXPECT_EQ(refused["status"], kExitUsage);
    EXPECT_EQ(refused["command"], "get");
    // A word that names no command is not echoed as one: the field is null.
    EXPECT_TRUE(
        ParseJson(bench.Run({"--json", vorn::test::UnknownCommand()}).out)["command"].is_null());
}

TEST(JsonOutput, NoAdapterReportHasOneEntryPerPort) {
    vorn::test::PortEnvironment ports;  // every COMn points at a path that does not exist
    const CliResult result = RunCliWith({"--json", "get", "-y", "0x50"});
    EXPECT_EQ(result.status, kExitNoAdapter);
    const auto errors = ParseJson(result.out)["errors"];
    // One summary entry and one for each of the four ports.
    ASSERT_EQ(errors.size(), 5u) << errors.dump();
    EXPECT_EQ(errors[0], "no adapter found");
    // Entry 0 is the summary, so from 1 on the index equals the COM number.
    for (std::size_t i = 1; i < errors.size(); ++i) {
        // The conversion to a string throws if the entry is of another JSON type, which also fails
        // the test.
        const std::string entry = errors[i];
        EXPECT_TRUE(entry.starts_with("COM" + std::to_string(i) + " (")) << entry;
    }
}

}  // namespace
}  // namespace vorn::cli::test
