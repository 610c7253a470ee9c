// The dialog harness: board, adapter and dialog, made and destroyed in the program's order.
#include "tests/support/DialogHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <thread>

#include "adapter/AdapterProtocol.h"
#include "sim/Eeprom.h"

namespace vorn::ui::test {
namespace {

constexpr std::chrono::milliseconds kLogPoll{1};
// Far longer than the board takes from a reply to its log line.
constexpr std::chrono::milliseconds kStragglerWait{20};
constexpr char kCommandPrefix[] = "cmd ";
constexpr std::uint8_t kEepromWrite = 0xA0;
constexpr std::uint8_t kEepromRead = 0xA1;
constexpr std::uint8_t kWordAddress = 0x00;

}  // namespace

sim::SimConfig EmptyBus() {
    sim::SimConfig config;
    config.devices.clear();
    return config;
}

sim::SimConfig FaultyBoard(sim::CommandFault fault, std::set<std::uint8_t> codes) {
    sim::SimConfig config;
    config.commandFault = fault;
    config.faultCodes = std::move(codes);
    return config;
}

sim::SimConfig FaultyBoardAt(sim::CommandFault fault, std::set<std::uint8_t> codes, unsigned n) {
    sim::SimConfig config = FaultyBoard(fault, std::move(codes));
    config.faultAt = {n};
    return config;
}

DialogHarness::DialogHarness(std::optional<sim::SimConfig> board, bool initialise) {
    if (board) {
        // No write cycle to wait out when a test loads the EEPROM.
        board->kindSettings.Of<sim::EepromSettings>().writeCycle = std::chrono::microseconds{0};
        m_sim = std::make_unique<vorn::test::RunningSim>(std::move(*board));
        m_ports.Set(1, m_sim->SlavePath());
    }
    Open(initialise);
}

DialogHarness::DialogHarness(const std::string& com1, bool initialise) {
    m_ports.Set(1, com1);
    Open(initialise);
}

void DialogHarness::Open(bool initialise) {
    m_adapter = std::make_unique<CBusAdapter>();
    m_dlg = std::make_unique<CUtilityDlg>(*m_adapter);
    m_dlg->SetMessageSink([this](QMessageBox& box) {
        const QCursor* cursor = QApplication::overrideCursor();
        const auto buttons = box.buttons();
        m_boxes.push_back(ShownBox{
            .text = box.text(),
            .caption = box.windowTitle(),
            .status = Text("IDC_STATUS"),
            .normalPointer = cursor == nullptr || cursor->shape() == Qt::ArrowCursor,
            .dialogVisible = m_dlg->isVisible(),
            .plainOkBox = box.icon() == QMessageBox::NoIcon && buttons.size() == 1 &&
                          box.standardButton(buttons.front()) == QMessageBox::Ok,
            .ownedByDialog = box.parentWidget() == m_dlg.get(),
            .modal = box.windowModality() == Qt::ApplicationModal,
        });
    });
    if (initialise) {
        m_dlg->OnInitDialog();
        m_startupBoxes = TakeBoxes();
    }
    if (m_sim) {
        TakeCommands();
    }
}

DialogHarness::~DialogHarness() {
    EndProgram();
}

void DialogHarness::EndProgram() {
    // The dialog goes first, then the port closes; the board stops last, with the harness.
    m_dlg.reset();
    m_adapter.reset();
}

QLineEdit* DialogHarness::Field(const char* identifier) const {
    auto* field = m_dlg->findChild<QLineEdit*>(QString::fromLatin1(identifier));
    EXPECT_NE(field, nullptr) << identifier;
    return field;
}

QPushButton* DialogHarness::Button(const char* identifier) const {
    auto* button = m_dlg->findChild<QPushButton*>(QString::fromLatin1(identifier));
    EXPECT_NE(button, nullptr) << identifier;
    return button;
}

std::vector<ShownBox> DialogHarness::TakeBoxes() {
    return std::exchange(m_boxes, {});
}

BoxTexts DialogHarness::TakeBoxTexts() {
    BoxTexts texts;
    for (const ShownBox& box : TakeBoxes()) {
        texts.emplace_back(box.text, box.caption);
    }
    return texts;
}

std::vector<std::string> DialogHarness::TakeCommands(std::size_t expected) {
    if (!m_sim) {
        return {};
    }
    const auto commandsIn = [this] {
        std::vector<std::string> commands;
        for (const std::string& line : m_sim->LogLines()) {
            if (line.starts_with(kCommandPrefix)) {
                commands.push_back(line);
            }
        }
        return commands;
    };
    // Every exchange is over when the handler returns, but the board logs a command just after
    // its reply: wait for the expected ones, then a moment for any that should not be there.
    const auto deadline = std::chrono::steady_clock::now() + vorn::test::kDefaultLogWait;
    while (commandsIn().size() < expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLogPoll);
    }
    std::this_thread::sleep_for(kStragglerWait);
    std::vector<std::string> commands = commandsIn();
    m_sim->ClearLog();
    return commands;
}

void DialogHarness::LoadEepromForReading(const std::vector<std::uint8_t>& bytes) {
    CBusAdapter& bus = *m_adapter;
    ASSERT_TRUE(bus.SendStart());
    ASSERT_TRUE(bus.WriteByte(kEepromWrite));
    ASSERT_TRUE(bus.WriteByte(kWordAddress));
    for (const std::uint8_t byte : bytes) {
        ASSERT_TRUE(bus.WriteByte(byte));
    }
    ASSERT_TRUE(bus.SendStop());
    // Set the pointer back to the start, then address the EEPROM for reading.
    ASSERT_TRUE(bus.SendStart());
    ASSERT_TRUE(bus.WriteByte(kEepromWrite));
    ASSERT_TRUE(bus.WriteByte(kWordAddress));
    ASSERT_TRUE(bus.SendStart());
    ASSERT_TRUE(bus.WriteByte(kEepromRead));
    constexpr std::size_t kSetUpCommands = 9;
    TakeCommands(kSetUpCommands + bytes.size());
}

}  // namespace vorn::ui::test
