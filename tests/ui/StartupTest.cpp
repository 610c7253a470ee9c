// Start-up with and without an adapter: the report, the fields, focus and tab order, the keys.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "tests/ui/ModalProbe.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

// Runs CUtilityDlg through DialogHarness and checks what a user meets at start-up, at the keyboard
// and on leaving. Tests that need focus or keys first make the window active with ShowActive. The
// two that run DoModal queue their ending from the Shown signal instead, because DoModal returns
// only once the dialog has ended. The harness gathers bus commands and message boxes, so empty
// lists prove that a key did nothing.
const char* const kEditFields[] = {"IDC_ADDRESS",   "IDC_WRITE_DATA1", "IDC_WRITE_DATA2",
                                   "IDC_ACK_COUNT", "IDC_ACK_DATA",    "IDC_NACK_DATA"};

void ShowActive(CUtilityDlg& dlg) {
    dlg.show();
    dlg.activateWindow();
    // Keys follow the focus, and Qt reports a focus widget only while one of the program's windows
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

TEST(Startup, AdapterFoundGreetsWithoutABox) {
    DialogHarness harness;
    EXPECT_TRUE(harness.StartupBoxes().empty());
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Welcome to VORN, COM Port Initialized"));
    for (const char* field : kEditFields) {
        // The string_view compares characters, not pointers. Only IDC_ACK_COUNT starts filled,
        // with "01"; the other five fields start empty.
        EXPECT_EQ(harness.Text(field),
                  QString::fromLatin1(std::string_view(field) == "IDC_ACK_COUNT" ? "01" : ""))
            << field;
    }
}

TEST(Startup, AdapterNotFoundShowsTheBoxBeforeTheDialog) {
    DialogHarness harness(std::nullopt, false);
    std::vector<std::string> events;
    QObject::connect(&harness.Dialog(), &CUtilityDlg::Shown, [&] {
        events.push_back("shown");
        // The zero timer lets the code that emitted Shown return first; the cancel then runs from
        // DoModal's event loop and ends it.
        QTimer::singleShot(0, &harness.Dialog(), [&] { harness.Dialog().OnCancel(); });
    });
    // The sink must be in place before DoModal, since the box comes up during that call.
    harness.Dialog().SetMessageSink([&](QMessageBox& box) {
        events.push_back("box " + box.text().toStdString() + " / " +
                         box.windowTitle().toStdString());
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        // Under "Show Details...": why each port was not the board.
        const QStringList details = box.detailedText().split(u'\n');
        // One heading line and one line for each of COM1 to COM4. The assertion leaves the lambda
        // on a mismatch, so details[n] below stays in range.
        ASSERT_EQ(details.size(), 5) << box.detailedText().toStdString();
        for (int n = 1; n <= 4; ++n) {
            EXPECT_TRUE(
                details[n].startsWith(QStringLiteral("COM%1 (").arg(n)) &&
                details[n].endsWith(QStringLiteral("): could not open: missing (no such device)")))
                << details[n].toStdString();
        }
        EXPECT_EQ(box.parentWidget(), &harness.Dialog());
        EXPECT_FALSE(harness.Dialog().isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no wait cursor at start-up";
        EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Board Not Found"));
    });
    EXPECT_EQ(harness.Dialog().DoModal(), QDialog::Rejected);
    const std::vector<std::string> expected{"box VORN Board Not Found / vorn_ui_tests", "shown"};
    // Comparing the whole list checks order and number at once: a second box, or Shown before the
    // box, would fail.
    EXPECT_EQ(events, expected);
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Board Not Found"));
    for (QPushButton* button : harness.Dialog().findChildren<QPushButton*>()) {
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
}

TEST(Startup, FocusStartsInTheAddressFieldAndTabVisitsFifteenItems) {
    DialogHarness harness;
    ShowActive(harness.Dialog());
    // This must hold before the loop, which sends its first Tab to whatever has the focus.
    ASSERT_EQ(QApplication::focusWidget(), harness.Field("IDC_ADDRESS"));
    std::vector<QString> visited;
    // Each Tab goes to the widget the last one reached. Fourteen lead through the other items and
    // the fifteenth returns to IDC_ADDRESS, which shows that the order is a closed ring.
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName());
    }
    const std::vector<QString> expected{"IDC_WRITE_DATA1",  "IDC_WRITE_DATA2", "IDC_ACK_COUNT",
                                        "IDC_START",        "IDC_WRITE_ADDR",  "IDC_READ_ADDR",
                                        "IDC_WRITE_BYTES1", "IDC_READ_NACK",   "IDC_WRITE_BYTES2",
                                        "IDC_READ_ACK",     "IDC_STOP",        "IDC_FIND_DEVICES",
                                        "IDC_RESET_BUS",    "IDC_EXIT",        "IDC_ADDRESS"};
    EXPECT_EQ(visited, expected);
}

TEST(Startup, ResultFieldsCanBeCopiedButNotEdited) {
    DialogHarness harness;
    ShowActive(harness.Dialog());
    for (const char* name : {"IDC_ACK_DATA", "IDC_NACK_DATA", "IDC_STATUS"}) {
        QLineEdit* field = harness.Field(name);
        field->setText(QStringLiteral("5ah"));
        // Only the Tab bit is tested: a field may still take the focus in another way, which
        // selecting and copying its text needs.
        EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus) << name;
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("zz"));
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), QStringLiteral("5ah")) << name;
        field->selectAll();
        field->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("5ah")) << name;
    }
}

TEST(Keys, EnterInAFieldDoesNothingAndOnAButtonPressesIt) {
    DialogHarness harness;
    ShowActive(harness.Dialog());
    // An address is filled in so that an empty field cannot be the reason why no command appears.
    harness.SetText("IDC_ADDRESS", QStringLiteral("A0"));
    // Qt tells the main key (Key_Return) from the keypad's (Key_Enter), so both are tried.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(harness.Field("IDC_ADDRESS"), key);
    }
    EXPECT_TRUE(harness.Dialog().isVisible()) << "a stray Enter ended the program";
    EXPECT_TRUE(harness.TakeCommands().empty()) << "a stray Enter started a bus command";
    EXPECT_TRUE(harness.TakeBoxes().empty());

    QPushButton* stop = harness.Button("IDC_STOP");
    stop->setFocus();
    QTest::keyClick(stop, Qt::Key_Return);
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Stop"));
    QTest::keyClick(stop, Qt::Key_Enter, Qt::KeypadModifier);
    // The status reads "Stop" after the first press already, so only two equal entries here prove
    // that the keypad's Enter pressed the button as well.
    EXPECT_EQ(harness.TakeCommands(2),
              (std::vector<std::string>{"cmd a3 00 -> b3", "cmd a3 00 -> b3"}));
    EXPECT_TRUE(harness.Dialog().isVisible());
}

TEST(Keys, F1LaunchesNoHelpAndSaysNothing) {
    DialogHarness harness;
    ShowActive(harness.Dialog());
    QLineEdit* field = harness.Field("IDC_WRITE_DATA1");
    field->setFocus();
    for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
        // Sent to the window and not to a widget, so that Qt looks for shortcuts first, as with a
        // real key. Shift+F1 is Qt's usual key for "What's This?" help.
        QTest::keyClick(harness.Dialog().windowHandle(), Qt::Key_F1, modifiers);
    }
    EXPECT_TRUE(harness.TakeBoxes().empty());
    EXPECT_TRUE(harness.TakeCommands().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(harness.Dialog().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// ---- Ending the program ----

struct EndCase {
    const char* name;
    // One way of leaving, called from the event loop while the dialog is open.
    std::function<void(DialogHarness&)> end;
};

class EndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndTest, EndsAtOnceAndThePortClosesOnlyAfterTheDialogHasGone) {
    DialogHarness harness(sim::SimConfig{}, false);
    QObject::connect(&harness.Dialog(), &CUtilityDlg::Shown, [&] {
        QTimer::singleShot(0, &harness.Dialog(), [&] { GetParam().end(harness); });
    });
    EXPECT_EQ(harness.Dialog().DoModal(), QDialog::Rejected);
    EXPECT_FALSE(harness.Dialog().isVisible());
    EXPECT_TRUE(harness.TakeBoxes().empty()) << "no confirmation is asked";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Must come before EndProgram. A passing run waits out the full 50 ms, as it can only show
    // that no close arrived in that time.
    EXPECT_FALSE(harness.Sim()->WaitForLog("close", std::chrono::milliseconds(50)))
        << "the port closed while the dialog was still there";
    harness.EndProgram();
    EXPECT_TRUE(harness.Sim()->WaitForLog("close"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndTest,
    ::testing::Values(
        EndCase{"ExitButton", [](DialogHarness& h) { h.Click("IDC_EXIT"); }},
        EndCase{"Escape",
                [](DialogHarness& h) { QTest::keyClick(h.Field("IDC_ADDRESS"), Qt::Key_Escape); }},
        EndCase{"EnterOnExit",
                [](DialogHarness& h) {
                    // The focus moves first because Enter in the address field presses no button.
                    h.Button("IDC_EXIT")->setFocus();
                    QTest::keyClick(h.Button("IDC_EXIT"), Qt::Key_Return);
                }},
        EndCase{"CloseBox", [](DialogHarness& h) { h.Dialog().close(); }},
        EndCase{"WindowMenuClose",
                [](DialogHarness& h) { h.Dialog().SystemMenu()->actions().front()->trigger(); }}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::ui::test
