// The bus log's lines as the tests compare them, without their time.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <string>
#include <vector>

#include "ui/BusLog.h"

namespace vorn::ui::test {

// The log's lines without their time: "a0 00 -> b0  start  acknowledged", columns squeezed.
inline std::vector<std::string> Untimed(const BusLog& log) {
    std::vector<std::string> lines;
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  "));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    for (QString line : log.Lines()) {
        EXPECT_TRUE(time.match(line).hasMatch()) << line.toStdString();
        lines.push_back(line.remove(time).replace(blanks, QStringLiteral("  ")).toStdString());
    }
    return lines;
}

}  // namespace vorn::ui::test
