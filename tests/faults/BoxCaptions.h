// The captions of the dialog's failure boxes, as the fault tests expect them.
#pragma once

#include <QString>

namespace vorn::ui::test {

inline const QString kError = QStringLiteral("Error");
inline const QString kComError = QStringLiteral("COM Error");
inline const QString kTxFailed = QStringLiteral("Data TX Failed");
inline const QString kRxFailed = QStringLiteral("Data RX Failed");
// Boxes without a caption of their own show the program's name.
inline const QString kThisProgram = QStringLiteral("vorn_fault_ui_tests");

}  // namespace vorn::ui::test
