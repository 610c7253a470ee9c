// The dialog's command line: --port in its forms, help and version anywhere, the usage errors.
#include <gtest/gtest.h>

#include "tests/support/CaseName.h"
#include "ui/CommandLine.h"

namespace vorn::ui {
namespace {

using vorn::test::PrintTo;

using Action = CommandLine::Action;

// Feeds word lists to ParseCommandLine and compares the action, port and error text that come
// back, one table row for each case. The words begin after the program's name, which is why a lone
// "COM1" is reported as unexpected. The rows also fix which word wins: of two ports the later one
// counts, and a help option is honoured even after an unknown one.
struct LineCase {
    const char* name;
    QStringList words;
    Action action;
    std::optional<QString> port;
    QString error;
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, Parses) {
    const LineCase& c = GetParam();
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, c.action);
    // Compared as optionals, so "no port given" differs from an empty name.
    EXPECT_EQ(line.port, c.port);
    // As std::string the texts are readable in GoogleTest's failure message.
    EXPECT_EQ(line.error.toStdString(), c.error.toStdString());
}

// Shared by two rows: "--port" with nothing after it and "--port=" with an empty name must give
// the same message.
const QString kPortNeeded =
    QStringLiteral("--port needs a port name (COM1..COM4 or a device path)");
const QString kById =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0");

// The command line is only parsed here: no port named in these cases is opened.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{"Nothing", {}, Action::Run, std::nullopt, {}},
        LineCase{"PortCom", {"--port", "COM3"}, Action::Run, QStringLiteral("COM3"), {}},
        LineCase{"ShortPortLongPath", {"-p", kById}, Action::Run, kById, {}},
        LineCase{"PortWithEquals",
                 {"--port=/dev/ttyUSB0"},
                 Action::Run,
                 QStringLiteral("/dev/ttyUSB0"),
                 {}},
        LineCase{"LastPortCounts",
                 {"-p", "COM1", "-p", "COM2"},
                 Action::Run,
                 QStringLiteral("COM2"),
                 {}},
        LineCase{"HelpAfterAnError", {"--bogus", "--help"}, Action::Help, std::nullopt, {}},
        LineCase{"Version", {"-V"}, Action::Version, std::nullopt, {}},
        LineCase{"PortWithoutName", {"--port"}, Action::Error, std::nullopt, kPortNeeded},
        LineCase{"EmptyPortName", {"--port="}, Action::Error, std::nullopt, kPortNeeded},
        LineCase{"StrayWord",
                 {"COM1"},
                 Action::Error,
                 std::nullopt,
                 QStringLiteral("unexpected 'COM1'")}),
    vorn::test::CaseName());

struct ToolkitCase {
    const char* name;
    QStringList words;
    QStringList ours;
};

class ToolkitOptionsTest : public ::testing::TestWithParam<ToolkitCase> {};

TEST_P(ToolkitOptionsTest, LeavesOutWhatTheToolkitTakes) {
    EXPECT_EQ(WithoutToolkitOptions(GetParam().words), GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ToolkitOptionsTest,
    ::testing::Values(
        ToolkitCase{"None", {"-p", "COM2"}, {"-p", "COM2"}},
        ToolkitCase{"PlatformWithValue", {"-platform", "offscreen", "--bogus"}, {"--bogus"}},
        ToolkitCase{"DoubleDashAndEquals", {"--style=Fusion", "-reverse", "COM1"}, {"COM1"}},
        ToolkitCase{"NoValueLeftIsOurs", {"-p", "COM1", "-display"}, {"-p", "COM1", "-display"}},
        ToolkitCase{"FlagWithAValueIsOurs", {"-reverse=1"}, {"-reverse=1"}},
        ToolkitCase{"UnknownStays", {"--platforms", "x"}, {"--platforms", "x"}}),
    vorn::test::CaseName());

// Looks for the option spellings and the opening words only, so descriptions can be reworded
// freely.
TEST(CommandLine, HelpNamesEveryOptionAndVersionTheProgram) {
    const QString help = HelpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: vorn ")));
    for (const char* option : {"-p, --port NAME", "-h, --help", "-V, --version"}) {
        EXPECT_TRUE(help.contains(QString::fromLatin1(option))) << option;
    }
    // Fixes the major version alone; a new minor number still passes.
    EXPECT_TRUE(VersionText().startsWith(QStringLiteral("vorn 1.")));
}

}  // namespace
}  // namespace vorn::ui
