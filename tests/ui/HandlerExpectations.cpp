// The shared check of a handler's outcome.
#include "tests/ui/HandlerExpectations.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace vorn::ui::test {

void ExpectOutcome(DialogHarness& harness, const Outcome& expected) {
    const QString finalStatus = expected.status.value_or(kPreviousStatus);
    EXPECT_EQ(harness.Text("IDC_STATUS"), finalStatus);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor outlived the handler";

    const std::vector<ShownBox> boxes = harness.TakeBoxes();
    BoxTexts texts;
    for (const ShownBox& box : boxes) {
        texts.emplace_back(box.text, box.caption);
        EXPECT_TRUE(box.plainOkBox) << box.text.toStdString();
        EXPECT_TRUE(box.ownedByDialog) << box.text.toStdString();
        EXPECT_TRUE(box.modal) << box.text.toStdString();
        EXPECT_TRUE(box.normalPointer) << box.text.toStdString() << " came under the wait cursor";
    }
    EXPECT_EQ(texts, expected.boxes);
    // Where a handler sets the status line and shows boxes, the line is set before the first.
    const QString duringBoxes = expected.statusDuringBoxes.value_or(finalStatus);
    for (const ShownBox& box : boxes) {
        EXPECT_EQ(box.status, duringBoxes) << "while " << box.text.toStdString() << " was up";
    }
    EXPECT_EQ(harness.TakeCommands(expected.commands.size()), expected.commands);
}

}  // namespace vorn::ui::test
