// The Menu key opens the window menu in every control; the right button keeps a field's own edit
// menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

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
