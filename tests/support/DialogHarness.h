// A main dialog on a virtual board (or on no adapter at all), with its message boxes recorded.
#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "sim/SimConfig.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"
#include "ui/UtilityDlg.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vorn::ui::test {

// What the operator saw of one message box, and the dialog around it at that moment.
struct ShownBox {
    QString text;
    QString caption;
    QString status;  // the status line while the box was up
    bool normalPointer = false;  // not the wait cursor: the box waits for the operator
    bool dialogVisible = false;
    bool plainOkBox = false;  // no icon, exactly one button and that is OK
    bool ownedByDialog = false;
    bool modal = false;
};

// The (text, caption) pairs of the boxes, for comparing a whole sequence at once.
using BoxTexts = std::vector<std::pair<QString, QString>>;

class DialogHarness {
  public:
    // A board on COM1 with this configuration; nullopt: COM1 to COM4 all missing. With
    // initialise, the dialog has run OnInitDialog; without, it is left to DoModal.
    explicit DialogHarness(std::optional<sim::SimConfig> board = sim::SimConfig{},
                           bool initialise = true);
    // COM1 is this path, where the test serves a board of its own (or none); COM2 to COM4 are
    // missing.
    explicit DialogHarness(const std::string& com1, bool initialise = true);
    ~DialogHarness();

    CUtilityDlg& Dialog() { return *m_dlg; }
    CBusAdapter& Adapter() { return *m_adapter; }
    vorn::test::RunningSim* Sim() { return m_sim.get(); }

    QLineEdit* Field(const char* identifier) const;
    QPushButton* Button(const char* identifier) const;
    QString Text(const char* identifier) const { return Field(identifier)->text(); }
    void SetText(const char* identifier, const QString& text) { Field(identifier)->setText(text); }
    void Click(const char* identifier) { Button(identifier)->click(); }

    // The program's end: the dialog goes, then the adapter (closing the port); the board stays.
    void EndProgram();

    // Boxes of the start-up report, and those shown since (or since the last TakeBoxes).
    const std::vector<ShownBox>& StartupBoxes() const { return m_startupBoxes; }
    std::vector<ShownBox> TakeBoxes();
    BoxTexts TakeBoxTexts();

    // The commands the board logged since the last call, once `expected` of them are in.
    std::vector<std::string> TakeCommands(std::size_t expected = 0);

    // Puts bytes into the EEPROM at a0 from word address 0 and leaves it addressed for reading.
    void LoadEepromForReading(const std::vector<std::uint8_t>& bytes);

  private:
    void Open(bool initialise);

    vorn::test::PortEnvironment m_ports;
    std::unique_ptr<vorn::test::RunningSim> m_sim;
    std::unique_ptr<CBusAdapter> m_adapter;
    std::unique_ptr<CUtilityDlg> m_dlg;
    std::vector<ShownBox> m_startupBoxes;
    std::vector<ShownBox> m_boxes;
};

// A board configuration with every device left out.
sim::SimConfig EmptyBus();
// A board whose command fault applies to the given codes (all codes when empty).
sim::SimConfig FaultyBoard(sim::CommandFault fault, std::set<std::uint8_t> codes = {});
// The same, hitting only the n-th of those commands (counted from 1).
sim::SimConfig FaultyBoardAt(sim::CommandFault fault, std::set<std::uint8_t> codes, unsigned n);

// The application name the test program runs under.
inline const QString kTestAppName = QStringLiteral("vorn_ui_tests");

}  // namespace vorn::ui::test
