// What every bus handler case checks: the status line, the boxes in order, the board's log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {

// The boxes' texts the handlers share.
inline const QString kError = QStringLiteral("Error");
inline const QString kDataTx = QStringLiteral("Data TX Failed");
inline const QString kDataRx = QStringLiteral("Data RX Failed");
inline const QString kComError = QStringLiteral("COM Error");

// A case's board: none at all, the port names nothing.
inline std::optional<sim::SimConfig> NoAdapter() {
    return std::nullopt;
}

// Put into fields before a click, so that a field the handler must leave alone shows it did.
inline const QString kPreviousStatus = QStringLiteral("previous status");

struct Outcome {
    std::optional<QString> status;  // nullopt: the status line keeps kPreviousStatus
    BoxTexts boxes;
    std::vector<std::string> commands;
    // The status line while the boxes are up; nullopt: already the final one.
    std::optional<QString> statusDuringBoxes = std::nullopt;
};

// Checks the outcome of the last click, and that every box came as the operator must see it:
// after the status line was set, with the normal pointer, modal, owned by the dialog, OK only.
void ExpectOutcome(DialogHarness& harness, const Outcome& expected);

}  // namespace vorn::ui::test
