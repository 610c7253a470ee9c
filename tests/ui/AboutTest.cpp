// The About item of the window menu and the About box it opens.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/DialogHarness.h"
#include "tests/ui/ModalProbe.h"
#include "ui/AboutBox.h"
#include "ui/Artwork.h"
#include "ui/DialogUnits.h"

namespace vorn::ui::test {
namespace {

// Checks the window menu's last entry, the ways to open that menu, and the About box behind it.
// Menus and boxes hold up the call that opens them, so the tests look at them and close them from
// timers or through ModalDuring, then judge what was noted once the call is back. DialogHarness
// supplies the dialog and collects the commands and message boxes that must not appear.
TEST(AboutItem, EndsTheWindowMenuAfterASeparator) {
    DialogHarness harness;
    const QList<QAction*> actions = harness.Dialog().SystemMenu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.back()->text(), QStringLiteral("&About VORN..."));
    EXPECT_EQ(actions.back()->data().toUInt(), 16u);
}

TEST(AboutItem, RightClickOnTheDialogOpensTheWindowMenu) {
    DialogHarness harness;
    harness.Dialog().show();
    QWidget* popup = nullptr;
    // Fires from the event loop that runs while the menu is open, inside sendEvent below. Closing
    // the menu there lets sendEvent return.
    QTimer::singleShot(0, [&] {
        popup = QApplication::activePopupWidget();
        if (popup != nullptr) {
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            harness.Dialog().mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&harness.Dialog(), &event);
    EXPECT_EQ(popup, harness.Dialog().SystemMenu());
}

TEST(AboutItem, ShiftF10OpensTheWindowMenuAtTheFocusedControl) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    dlg.show();
    dlg.activateWindow();
    // Focus set in a window that is not active would not receive the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QPushButton* stop = harness.Button("IDC_STOP");
    stop->setFocus();
    QWidget* popup = nullptr;
    QPoint at;
    QTimer watch;  // the menu comes up at the F10 itself, after the Shift that leads it
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* up = QApplication::activePopupWidget(); up != nullptr) {
            popup = up;
            at = up->pos();
            up->close();
        }
    });
    // An interval of 0 fires on every pass of the event loop, so the watch looks again until the
    // menu is there; a single shot could come too early.
    watch.start(0);
    // Sent to the window and not to a widget, so that it takes the route of a real key press to
    // the focused button.
    QTest::keyClick(dlg.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    watch.stop();
    ASSERT_EQ(popup, dlg.SystemMenu());
    // The menu opened from the keyboard has no mouse position to go by; its corner belongs at the
    // centre of the focused button.
    EXPECT_EQ(at, stop->mapToGlobal(stop->rect().center()));
    EXPECT_TRUE(harness.TakeCommands().empty()) << "the focused button was not pressed";
    EXPECT_TRUE(dlg.isVisible());
}

TEST(AboutItem, CommandIds16To31OpenTheAboutBoxAndNoOthers) {
    DialogHarness harness;
    harness.Dialog().show();
    // Runs from 0 to 63, so the neighbours 15 and 32 on either side of the range are tried too.
    for (unsigned id = 0; id < 0x40; ++id) {
        const auto seen = ModalDuring([&] { harness.Dialog().OnSysCommand(id, 0); });
        if (id >= 16 && id <= 31) {
            ASSERT_TRUE(seen.has_value()) << id;
            EXPECT_EQ(seen->caption, QStringLiteral("About VORN"));
            EXPECT_STREQ(seen->className, "vorn::ui::CAboutBox");
        } else {
            EXPECT_FALSE(seen.has_value()) << id;
        }
    }
    EXPECT_TRUE(harness.Dialog().isVisible());
}

TEST(AboutItem, ChoosingItAndClosingTheBoxLeavesEveryFieldAsItWas) {
    DialogHarness harness;
    harness.Dialog().show();
    const char* const fields[] = {"IDC_ADDRESS",   "IDC_WRITE_DATA1", "IDC_WRITE_DATA2",
                                  "IDC_ACK_COUNT", "IDC_ACK_DATA",    "IDC_NACK_DATA",
                                  "IDC_STATUS"};
    // Each field gets a text of its own, such as "idc_status", so a value that was cleared or
    // moved to another field shows.
    for (const char* field : fields) {
        harness.SetText(field, QString::fromLatin1(field).toLower());
    }
    // The last action is the About item, as the first test establishes.
    const auto seen =
        ModalDuring([&] { harness.Dialog().SystemMenu()->actions().back()->trigger(); },
                    [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    ASSERT_TRUE(seen.has_value());
    for (const char* field : fields) {
        EXPECT_EQ(harness.Text(field), QString::fromLatin1(field).toLower());
    }
    EXPECT_TRUE(harness.TakeBoxes().empty());
    EXPECT_TRUE(harness.TakeCommands().empty());
}

TEST(AboutBox, ShowsIconVersionNoticeAndOk) {
    CAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About VORN"));
    // Equal minimum and maximum sizes mean that the box cannot be resized.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    QStringList texts;
    bool icon = false;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        // A label with a picture counts as the icon; the others are gathered as text, in the order
        // findChildren gives them.
        if (!label->pixmap().isNull()) {
            // The emblem grows and shrinks with the dialog units, as every picture does.
            icon = label->pixmap().size() == ScaledWithBase(kIconSize, BaseUnitsOf(box.font()));
        } else {
            texts << label->text();
            // Plain text keeps Qt from reading anything in the notice as markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(icon);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("VORN Version 1.0"));
    EXPECT_FALSE(texts[1].isEmpty()) << "the legal notice";
    // Found by object name, so the lookup does not depend on the caption.
    QPushButton* ok = box.findChild<QPushButton*>(QStringLiteral("IDOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
}

TEST(AboutBox, EndsByOkEnterOrEscape) {
    struct Way {
        const char* name;
        std::function<void(QDialog&)> end;
        int result;
    };
    const Way ways[] = {
        {"OK", [](QDialog& b) { b.findChild<QPushButton*>(QStringLiteral("IDOK"))->click(); },
         QDialog::Accepted},
        {"Enter", [](QDialog& b) { QTest::keyClick(&b, Qt::Key_Return); }, QDialog::Accepted},
        {"Escape", [](QDialog& b) { QTest::keyClick(&b, Qt::Key_Escape); }, QDialog::Rejected},
        {"Close box", [](QDialog& b) { b.close(); }, QDialog::Rejected},
    };
    for (const Way& way : ways) {
        // A fresh box for each way, so no result carries over from the one before.
        CAboutBox box;
        // Neither Accepted (1) nor Rejected (0), so a result that was never assigned fails the
        // comparison.
        int result = -1;
        ASSERT_TRUE(ModalDuring([&] { result = box.DoModal(); }, way.end).has_value());
        EXPECT_EQ(result, way.result) << way.name;
    }
}

}  // namespace
}  // namespace vorn::ui::test
