// What the keyboard and the clipboard can put into the fields: a paste that does not fit is
// refused whole, and the Menu key opens the window menu in every control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

struct PasteCase {
    const char* name;
    const char* before;  // the field's text, the cursor at its end
    const char* pasted;
    const char* after;
    bool refused;
};

const PasteCase kPastes[] = {
    {"SixteenDigitsFit", "", "0102030405060708", "0102030405060708", false},
    {"TwentyDigitsAreRefusedWhole", "", "0102030405060708090a", "", true},
    {"TooManyAfterWhatIsThereAlready", "0102", "03040506070809", "0102", true},
    {"WhatFitsAfterWhatIsThere", "0102", "030405060708", "0102030405060708", false},
};

class DataFieldPaste : public testing::TestWithParam<PasteCase> {};

TEST_P(DataFieldPaste, TakesAllOrNothing) {
    const PasteCase& c = GetParam();
    DialogHarness harness;
    for (const char* identifier : {"IDC_WRITE_DATA1", "IDC_WRITE_DATA2"}) {
        QLineEdit* field = harness.Field(identifier);
        field->setText(QString::fromLatin1(c.before));
        field->end(false);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        QSignalSpy rejected(field, &QLineEdit::inputRejected);  // what beeps
        field->paste();
        EXPECT_EQ(field->text(), QString::fromLatin1(c.after)) << identifier;
        EXPECT_EQ(rejected.count(), c.refused ? 1 : 0) << identifier;
    }
}

INSTANTIATE_TEST_SUITE_P(Pastes, DataFieldPaste, testing::ValuesIn(kPastes),
                         vorn::test::CaseName());

TEST(DataFieldTyping, StopsAtEightBytesAndRefusesTheSeventeenthDigit) {
    DialogHarness harness;
    QLineEdit* field = harness.Field("IDC_WRITE_DATA1");
    QSignalSpy rejected(field, &QLineEdit::inputRejected);
    QTest::keyClicks(field, QStringLiteral("0102030405060708F"));
    EXPECT_EQ(field->text(), QStringLiteral("0102030405060708"));
    EXPECT_EQ(rejected.count(), 1);
}

struct MenuKeyCase {
    const char* name;
    const char* control;
};

const MenuKeyCase kControls[] = {
    {"AddressField", "IDC_ADDRESS"},
    {"DataField", "IDC_WRITE_DATA1"},
    {"StatusLine", "IDC_STATUS"},
    {"Button", "IDC_START"},
};

class MenuKey : public testing::TestWithParam<MenuKeyCase> {};

// The Menu key reaches a control as a context menu request from the keyboard.
TEST_P(MenuKey, OpensTheWindowMenuAtTheControlAsShiftF10Does) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    dlg.show();
    auto* control = dlg.findChild<QWidget*>(QString::fromLatin1(GetParam().control));
    ASSERT_NE(control, nullptr);
    control->setFocus();
    QWidget* popup = nullptr;
    QPoint at;
    QTimer::singleShot(0, [&] {
        popup = QApplication::activePopupWidget();
        if (popup != nullptr) {
            at = popup->pos();
            popup->close();
        }
    });
    const QPoint centre = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, control->mapToGlobal(centre));
    QApplication::sendEvent(control, &event);
    ASSERT_EQ(popup, dlg.SystemMenu());
    EXPECT_EQ(at, control->mapToGlobal(centre));
    EXPECT_TRUE(harness.TakeCommands().empty());
}

INSTANTIATE_TEST_SUITE_P(Controls, MenuKey, testing::ValuesIn(kControls), vorn::test::CaseName());

// The mouse's right button on a field keeps the field's own edit menu (Paste among it).
TEST(MenuKey, TheRightButtonOnAFieldStillOpensItsEditMenu) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    dlg.show();
    QLineEdit* field = harness.Field("IDC_ADDRESS");
    const QPoint centre = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, field->mapToGlobal(centre));
    QApplication::sendEvent(field, &event);
    // The field's menu pops up without a loop of its own: it is up once the event is handled.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup, dlg.SystemMenu());
    popup->close();
}

}  // namespace
}  // namespace vorn::ui::test
