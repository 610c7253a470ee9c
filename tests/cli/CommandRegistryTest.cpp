// The commands as their files register them: each once, in the order of its entry, with its
// help, and their requests told apart by command.
#include "cli/commands/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/HelpText.h"
#include "cli/RegisterRequests.h"
#include "cli/UsageError.h"
#include "cli/commands/Ports.h"
#include "cli/commands/Scan.h"
#include "tests/cli/UnknownCommand.h"

namespace vorn::cli {
namespace {

// The table's order is each entry's own `order`: --help, the list of commands in a message and
// the man page follow it.
TEST(CommandRegistry, EveryCommandOnceInTheOrderOfItsEntry) {
    const std::vector<const CommandEntry*> table = CommandTable();
    ASSERT_FALSE(table.empty());
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const CommandEntry& entry = *table[i];
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " registered twice";
        EXPECT_EQ(FindCommand(entry.name), &entry);
        if (i > 0) {
            EXPECT_LT(table[i - 1]->order, entry.order)
                << table[i - 1]->name << " and " << entry.name << " share an order";
        }
    }
    EXPECT_EQ(FindCommand(vorn::test::UnknownCommand()), nullptr);
}

// What a user reads of each command: its synopsis and help in --help, in the table's order, and
// its name in the list of commands that a line without one, or with an unknown one, is refused
// with.
TEST(CommandRegistry, HelpAndMessagesNameEveryCommandInTheTablesOrder) {
    const std::string help = HelpText();
    std::size_t at = 0;
    std::string list;
    for (const CommandEntry* entry : CommandTable()) {
        const std::string name(entry->name);
        EXPECT_TRUE(entry->synopsis == name || entry->synopsis.starts_with(name + ' '))
            << "the synopsis of " << name << " starts with another word: " << entry->synopsis;
        EXPECT_FALSE(entry->help.empty()) << name << " has no help";
        EXPECT_NE(entry->parse, nullptr) << name;
        at = help.find("\n  " + std::string(entry->synopsis), at);
        ASSERT_NE(at, std::string::npos) << name << " missing from --help, or out of order";
        list += (list.empty() ? "" : ", ") + name;
    }
    try {
        ParseCommandLine(std::vector<std::string>{});
        ADD_FAILURE() << "an empty line was taken";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(), "no command given (" + list + ")");
    }
    try {
        ParseCommandLine(std::vector<std::string>{vorn::test::UnknownCommand()});
        ADD_FAILURE() << "an unknown command was taken";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(),
                  "unknown command '" + vorn::test::UnknownCommand() + "' (" + list + ")");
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
