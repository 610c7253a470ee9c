// One keystroke is one press: a key held down on a button, or still held when a box closes,
// presses once or not at all, however long the keyboard's auto-repeat runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

constexpr int kRepeats = 15;  // about 1.2 s of a held key at the usual repeat rate

QString TextOf(Qt::Key key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("\r");
        case Qt::Key_Space:
            return QStringLiteral(" ");
        case Qt::Key_Escape:
            return QStringLiteral("\x1b");
        default:
            return {};
    }
}

// Key events as the window system hands them on, each with its event time: a hand's keystrokes
// come tens of milliseconds apart, while both halves of an auto-repeat carry one time.
class Keyboard {
  public:
    void Press(QWindow* window, Qt::Key key, bool repeat) {
        m_time += kKeystrokeGap;
        Send(window, QEvent::KeyPress, key, repeat);
    }
    void Release(QWindow* window, Qt::Key key, bool repeat) {
        m_time += kKeystrokeGap;
        Send(window, QEvent::KeyRelease, key, repeat);
    }
    // The auto-repeat of a key that is down: release and press pairs, each pair at one time,
    // marked as repeated, or unmarked as Qt passes them on when it takes the release before
    // the press has arrived.
    void Repeat(QWindow* window, Qt::Key key, bool marked = true) {
        for (int i = 0; i < kRepeats; ++i) {
            m_time += kKeystrokeGap;
            Send(window, QEvent::KeyRelease, key, marked);
            Send(window, QEvent::KeyPress, key, marked);
        }
    }

  private:
    static constexpr ulong kKeystrokeGap = 40;  // ms, the usual repeat interval

    void Send(QWindow* window, QEvent::Type type, Qt::Key key, bool repeat) {
        QKeyEvent event(type, key, Qt::NoModifier, TextOf(key), repeat);
        event.setTimestamp(m_time);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::sendEvent(window, &event);
        QCoreApplication::processEvents();
    }

    ulong m_time = 1000;
};

void ShowActive(CUtilityDlg& dlg) {
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

struct HeldCase {
    const char* name;
    const char* button;
    Qt::Key key;
    bool marked;  // whether Qt marked the repeats as such
    std::vector<std::string> commands;
};

class HeldKey : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldKey, OnAButtonPressesItOnce) {
    const HeldCase& c = GetParam();
    DialogHarness harness;
    ShowActive(harness.Dialog());
    // The EEPROM at a0 addressed for writing: the data bytes are acknowledged.
    harness.SetText("IDC_ADDRESS", QStringLiteral("A0"));
    harness.Click("IDC_START");
    harness.Click("IDC_WRITE_ADDR");
    harness.TakeCommands(2);
    harness.SetText("IDC_WRITE_DATA1", QStringLiteral("0102"));
    harness.Button(c.button)->setFocus();
    QWindow* window = harness.Dialog().windowHandle();

    Keyboard keyboard;
    keyboard.Press(window, c.key, false);
    keyboard.Repeat(window, c.key, c.marked);
    keyboard.Release(window, c.key, false);

    EXPECT_EQ(harness.TakeCommands(c.commands.size()), c.commands);
    EXPECT_TRUE(harness.TakeBoxes().empty());
    EXPECT_TRUE(harness.Dialog().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeldKey,
    testing::Values(
        HeldCase{"EnterOnWriteBytes",
                 "IDC_WRITE_BYTES1",
                 Qt::Key_Enter,
                 true,
                 {"cmd a1 01 -> b1", "cmd a1 02 -> b1"}},
        HeldCase{"ReturnOnStart", "IDC_START", Qt::Key_Return, true, {"cmd a0 00 -> b0"}},
        HeldCase{"SpaceOnStop", "IDC_STOP", Qt::Key_Space, true, {"cmd a3 00 -> b3"}},
        HeldCase{"UnmarkedEnterOnWriteBytes",
                 "IDC_WRITE_BYTES1",
                 Qt::Key_Enter,
                 false,
                 {"cmd a1 01 -> b1", "cmd a1 02 -> b1"}},
        HeldCase{"UnmarkedReturnOnStart", "IDC_START", Qt::Key_Return, false, {"cmd a0 00 -> b0"}},
        HeldCase{"UnmarkedSpaceOnStop", "IDC_STOP", Qt::Key_Space, false, {"cmd a3 00 -> b3"}}),
    vorn::test::CaseName());

// A failing board: Enter on Start brings up "Start Failed". The held Enter's repeats must not
// dismiss the box; the key that does close it, still held afterwards, presses nothing.
struct ClosingCase {
    const char* name;
    Qt::Key key;
};

class HeldOverABox : public testing::TestWithParam<ClosingCase> {};

TEST_P(HeldOverABox, NeitherDismissesTheBoxNorPressesAgainOnceItCloses) {
    const Qt::Key closing = GetParam().key;
    DialogHarness harness(FaultyBoard(sim::CommandFault::WrongStatus, {0xA0}));
    CUtilityDlg& dlg = harness.Dialog();
    ShowActive(dlg);
    harness.Button("IDC_START")->setFocus();
    Keyboard keyboard;
    int boxes = 0;
    bool upAfterRepeats = false;
    dlg.SetMessageSink([&](QMessageBox& box) {
        ++boxes;
        QTimer::singleShot(0, &box, [&] {
            QWindow* boxWindow = box.windowHandle();
            keyboard.Repeat(boxWindow,
                            Qt::Key_Enter);  // the Enter that pressed Start is still down
            upAfterRepeats = box.isVisible();
            keyboard.Release(boxWindow, Qt::Key_Enter, false);
            keyboard.Press(boxWindow, closing, false);
            if (closing == Qt::Key_Space) {
                keyboard.Release(boxWindow, closing, false);  // a button clicks as Space comes up
                keyboard.Press(boxWindow, closing, false);
            }
        });
        box.exec();
    });
    QWindow* window = dlg.windowHandle();
    keyboard.Press(window, Qt::Key_Enter, false);
    // The box is gone, and the key that closed it is still held.
    ASSERT_EQ(boxes, 1);
    keyboard.Repeat(window, closing);
    keyboard.Release(window, closing, false);

    EXPECT_TRUE(upAfterRepeats) << "the held Enter dismissed the box";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(harness.TakeCommands(1), (std::vector<std::string>{"cmd a0 00 -> b1"}));
    EXPECT_TRUE(dlg.isVisible()) << "a held Escape ended the program";
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldOverABox,
                         testing::Values(ClosingCase{"Enter", Qt::Key_Enter},
                                         ClosingCase{"Escape", Qt::Key_Escape},
                                         ClosingCase{"Space", Qt::Key_Space}),
                         vorn::test::CaseName());

// Keystrokes of a quick hand, one right after the other, each press as it comes.
TEST(Keystrokes, InQuickSuccessionPressEachTime) {
    DialogHarness harness;
    ShowActive(harness.Dialog());
    harness.Button("IDC_START")->setFocus();
    QWindow* window = harness.Dialog().windowHandle();
    Keyboard keyboard;
    for (int i = 0; i < 2; ++i) {
        keyboard.Press(window, Qt::Key_Return, false);
        keyboard.Release(window, Qt::Key_Return, false);
    }
    EXPECT_EQ(harness.TakeCommands(2),
              (std::vector<std::string>{"cmd a0 00 -> b0", "cmd a0 00 -> b0"}));
}

}  // namespace
}  // namespace vorn::ui::test
