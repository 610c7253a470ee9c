// The commands as their files register them: every one present, in the order users know, and
// their requests told apart by command.
#include "cli/commands/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/HelpText.h"
#include "cli/RegisterRequests.h"
#include "cli/UsageError.h"
#include "cli/commands/Ports.h"
#include "cli/commands/Scan.h"

namespace vorn::cli {
namespace {

// The list is written out by hand and not taken from the table, so adding, removing or moving a
// command fails the tests until this list is changed too.
const std::vector<std::string> kHelpOrder = {"ports", "scan", "transfer", "raw",
                                             "get",   "set",  "dump"};

TEST(CommandRegistry, EveryCommandOnceInTheOrderOfHelp) {
    std::vector<std::string> names;
    std::set<int> orders;
    for (const CommandEntry* entry : CommandTable()) {
        names.emplace_back(entry->name);
        // The second member of insert's result is false when the number is already in the set,
        // which means that an earlier entry uses the same order.
        EXPECT_TRUE(orders.insert(entry->order).second) << entry->name << " shares its order";
        // This compares pointers: the lookup must return the table's own entry and not an equal
        // copy.
        EXPECT_EQ(FindCommand(entry->name), entry);
    }
    EXPECT_EQ(names, kHelpOrder);

    // The help text and the list in a message follow the same order.
    const std::string help = HelpText();
    std::size_t at = 0;
    for (const std::string& name : kHelpOrder) {
        // Each search starts at the previous hit, so a command listed too early is not found. The
        // line break, the two blanks and the blank after the name keep a mention inside a sentence
        // from counting.
        at = help.find("\n  " + name + ' ', at);
        ASSERT_NE(at, std::string::npos) << name << " missing from --help, or out of order";
    }
    try {
        ParseCommandLine(std::vector<std::string>{});
        ADD_FAILURE() << "an empty line was taken";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "no command given (ports, scan, transfer, raw, get, set, dump)");
    }
}

TEST(CommandRegistry, RequestsOfDifferentCommandsNeverCompareEqual) {
    // Both requests hold only default values, so nothing but the command itself can make them
    // differ.
    const Request ports{PortsRequest{}};
    const Request scan{ScanRequest{}};
    EXPECT_NE(ports, scan);
    EXPECT_NE(ports, Request());
    EXPECT_EQ(scan, Request{ScanRequest{}});
    EXPECT_NE(scan, Request{ScanRequest{.list = true}});
    EXPECT_EQ(scan.As<PortsRequest>(), nullptr);
    ASSERT_NE(scan.As<ScanRequest>(), nullptr);
    EXPECT_EQ(EntryOf(scan).name, "scan");
    EXPECT_EQ(EntryOf(Request{GetRequest{{0x50, false}, 0x10, GetMode::Byte}}).name, "get");
}

TEST(CommandRegistry, ARequestPrintsAsItsCanonicalLine) {
    std::ostringstream printed;
    printed << ParseCommandLine(std::vector<std::string>{"get", "-y", "80", "16"}).request;
    // The canonical line has hex for the typed 80 and 16, spells out the default mode b and leaves
    // out -y, which is not part of the request.
    EXPECT_EQ(printed.str(), "get 0x50 0x10 b");
}

TEST(CommandRegistry, NoRequestHasNoCommand) {
    const Request none;
    // Asking an empty request for its command is a programming error and throws, but printing one
    // must work, because gtest prints both sides of a failed comparison.
    EXPECT_THROW(EntryOf(none), std::logic_error);
    EXPECT_THROW(WordsOf(none), std::logic_error);
    std::ostringstream printed;
    printed << none;
    EXPECT_EQ(printed.str(), "(no command)");
}

}  // namespace
}  // namespace vorn::cli
