// raw against the simulator: operations as given, one outcome line each, failures do not stop it.
#include <gtest/gtest.h>
#include <regex.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "adapter/AdapterProtocol.h"
#include "cli/ExitCodes.h"
#include "tests/cli/JsonDocument.h"
#include "tests/cli/SimBench.h"

namespace vorn::cli::test {
namespace {

using sim::CommandFault;
using Commands = std::vector<std::string>;

// Whether the whole text matches the extended regular expression, whose '.' stops at a newline
// as std::regex's does. POSIX's regex: std::regex's templates doubled this file's compile time.
bool MatchesWhole(const std::string& text, const char* pattern) {
    // The pattern's own \n still matches a newline under REG_NEWLINE; only '.' and negated
    // brackets stop there. That keeps "search: .*\n" to the first trace line instead of letting it
    // swallow the lines after it.
    regex_t expression;
    // A failed regcomp leaves nothing to free, so this path returns without regfree.
    if (::regcomp(&expression, pattern, REG_EXTENDED | REG_NEWLINE) != 0) {
        ADD_FAILURE() << "bad pattern " << pattern;
        return false;
    }
    regmatch_t match{};
    // regexec finds a match anywhere in the text, so the offsets have to show that it starts at 0
    // and ends at the text's last character. Extra text before or after the pattern therefore
    // gives false.
    const bool whole = ::regexec(&expression, text.c_str(), 1, &match, 0) == 0 &&
                       match.rm_so == 0 && static_cast<std::size_t>(match.rm_eo) == text.size();
    ::regfree(&expression);
    return whole;
}

// The second run reads back what the first one stored: 5a at 0x08 and c3 at 0x09. Both runs must
// share one bench, in this order.
TEST(RawCommand, CarriesOutEachOperationAsGivenOnTheWire) {
    SimBench bench;
    // Bytes may be given with or without 0x and in either case; the outcome lines show them as two
    // lowercase digits, so "0x08" becomes "08" and "5A" becomes "5a".
    const CliResult write = bench.Run(
        {"raw", "start", "write", "a0", "write", "0x08", "write", "5A", "write", "c3", "stop"});
    EXPECT_EQ(write.status, kExitOk) << write.err;
    EXPECT_EQ(write.out,
              "start: ok\nwrite a0: ok\nwrite 08: ok\nwrite 5a: ok\nwrite c3: ok\n"
              "stop: ok\n");

    const CliResult read = bench.Run({"raw", "start", "write", "a0", "write", "08", "start",
                                      "write", "a1", "read-ack", "read-nack", "stop", "reset"});
    EXPECT_EQ(read.status, kExitOk) << read.err;
    EXPECT_EQ(read.out,
              "start: ok\nwrite a0: ok\nwrite 08: ok\nstart: ok\nwrite a1: ok\nread-ack: 5a\n"
              "read-nack: c3\nstop: ok\nreset: ok\n");
    // Run clears the simulator's log first, so these are the second run's commands alone. Both
    // reads are a2, with 01 to acknowledge the byte and 00 to refuse it.
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 a0", "a1 08", "a0 00", "a1 a1", "a2 01",
                                          "a2 00", "a3 00", "a4 00"}));
}

TEST(RawCommand, GoesOnAfterFailuresAndSaysHowEachFailed) {
    // Only reads go unanswered. The write of a2 fails in another way: it addresses 0x51, where no
    // device sits, and the adapter answers with status e1. One run thus shows both wordings.
    SimBench bench(WithFault(CommandFault::NoReply, {protocol::kCmdRead}));
    const CliResult result =
        bench.Run({"raw", "start", "write", "a2", "read-nack", "start", "write", "a0", "stop"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.out,
              "start: ok\nwrite a2: not acknowledged (status 0xe1)\nread-nack: failed (no reply)\n"
              "start: ok\nwrite a0: ok\nstop: ok\n");
    EXPECT_EQ(result.err, "vorn-cli: raw: 2 of 6 operations failed\n");
    // Each of the six operations is sent once, the failed ones too, with no retry and no stop
    // slipped in between.
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 a2", "a2 00", "a0 00", "a1 a0", "a3 00"}));
}

TEST(RawCommand, TraceShowsEveryExchangeAndJsonEveryOutcome) {
    SimBench bench;
    const CliResult traced =
        bench.Run({"--trace", "raw", "start", "write", "a1", "read-nack", "stop"});
    EXPECT_EQ(traced.status, kExitOk) << traced.err;
    // The times differ from run to run, so only their form is checked: digits, a point and one
    // decimal. A read's reply is the data byte followed by its status, hence "ff b2".
    EXPECT_TRUE(MatchesWhole(traced.err,
                             "search: .*\n"
                             "a0 00 -> b0 +[0-9]+\\.[0-9] ms  start: ok\n"
                             "a1 a1 -> b1 +[0-9]+\\.[0-9] ms  write a1: ok\n"
                             "a2 00 -> ff b2 +[0-9]+\\.[0-9] ms  read-nack: ff\n"
                             "a3 00 -> b3 +[0-9]+\\.[0-9] ms  stop: ok\n"))
        << traced.err;

    // a3 is the read address of 0x51, which is absent; 91 is that of the sensor at 0x48. One
    // failed step is enough for the failure status, although the five others succeed.
    const CliResult json = bench.Run(
        {"--json", "raw", "start", "write", "a3", "start", "write", "91", "read-ack", "stop"});
    EXPECT_EQ(json.status, kExitBusFailure);
    const auto document = ParseJson(json.out);
    EXPECT_EQ(document["operations"].size(), 6u);
    const nlohmann::json& steps = document["result"]["steps"];
    // This has to be an ASSERT: steps is a const reference, and indexing a const json array past
    // its end is undefined.
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[1],
              (nlohmann::json{{"operation", "write a3"}, {"ok", false}, {"byte", nullptr}}));
    EXPECT_EQ(steps[4], (nlohmann::json{{"operation", "read-ack"}, {"ok", true}, {"byte", 0x19}}))
        << "the sensor's temperature, 25 degrees";
    EXPECT_EQ(document["errors"], (std::vector<std::string>{"raw: 1 of 6 operations failed"}));
}

}  // namespace
}  // namespace vorn::cli::test
