// raw against the simulator: operations as given, one outcome line each, failures do not stop it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/AdapterProtocol.h"
#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"

namespace vorn::cli::test {
namespace {

using sim::CommandFault;
using Commands = std::vector<std::string>;

TEST(RawCommand, CarriesOutEachOperationAsGivenOnTheWire) {
    SimBench bench;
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
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 a0", "a1 08", "a0 00", "a1 a1", "a2 01",
                                          "a2 00", "a3 00", "a4 00"}));
}

TEST(RawCommand, GoesOnAfterFailuresAndSaysHowEachFailed) {
    SimBench bench(WithFault(CommandFault::NoReply, {protocol::kCmdRead}));
    const CliResult result =
        bench.Run({"raw", "start", "write", "a2", "read-nack", "start", "write", "a0", "stop"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.out,
              "start: ok\nwrite a2: not acknowledged (status 0xe1)\nread-nack: failed (no reply)\n"
              "start: ok\nwrite a0: ok\nstop: ok\n");
    EXPECT_EQ(result.err, "vorn-cli: raw: 2 of 6 operations failed\n");
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 a2", "a2 00", "a0 00", "a1 a0", "a3 00"}));
}

}  // namespace
}  // namespace vorn::cli::test
