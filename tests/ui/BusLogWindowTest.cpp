// The bus log's window: opened with Ctrl+L, it follows the bus, saves, copies and clears; and a
// press while no board is open finds one plugged in after start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>

#include "tests/support/DialogHarness.h"
#include "tests/ui/UntimedLog.h"
#include "ui/BusLogWindow.h"

namespace vorn::ui::test {
namespace {

// Opens the log window with Ctrl+L on the shown dialog.
BusLogWindow* OpenWithCtrlL(CUtilityDlg& dlg) {
    dlg.show();
    dlg.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.LogWindow(), nullptr) << "the log window is closed at start";
    // The key goes to the native window rather than to a widget, so it takes the route of a real
    // key press through Qt's shortcut handling, which needs the window to be active.
    QTest::keyClick(dlg.windowHandle(), Qt::Key_L, Qt::ControlModifier);
    return dlg.LogWindow();
}

QPlainTextEdit* LinesOf(BusLogWindow& window) {
    // Null when no child carries this object name.
    return window.findChild<QPlainTextEdit*>(QStringLiteral("BusLogLines"));
}

TEST(BusLogWindow, OpensWithCtrlLInTheDialogsFontFollowsTheBusAndClears) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    // Pressed before the window exists: this line must already be there when the window opens.
    harness.Click("IDC_START");
    BusLogWindow* window = OpenWithCtrlL(dlg);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    // Not modal, so the dialog can go on being used beside it, as the stop press below does.
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->font(), dlg.font());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bus Log"));
    QPlainTextEdit* lines = LinesOf(*window);
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->isReadOnly());
    EXPECT_FALSE(lines->accessibleName().isEmpty());
    const auto* heading = window->findChild<QLabel*>(QStringLiteral("BusLogHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text().toStdString(),
              "Port COM1 (" + harness.Sim()->SlavePath() + "), board: VORN 2-Wire Sim 1.0");
    EXPECT_EQ(lines->blockCount(), 2);  // the search and the start

    harness.Click("IDC_STOP");
    EXPECT_EQ(lines->blockCount(), 3);
    // In the window the columns stay padded: the verdict starts twelve characters after the
    // operation, four for "stop" and eight spaces.
    EXPECT_TRUE(lines->toPlainText().endsWith(QStringLiteral("stop        acknowledged")))
        << lines->toPlainText().toStdString();

    window->findChild<QPushButton*>(QStringLiteral("BusLogClear"))->click();
    EXPECT_TRUE(dlg.Log().Lines().empty());
    EXPECT_TRUE(lines->toPlainText().isEmpty());
    // The menu's item, beside the About box's, opens the same window again.
    window->close();
    const QList<QAction*> actions = dlg.SystemMenu()->actions();
    // The action's text includes the ampersand of its mnemonic, so the comparison has to include
    // it too.
    const auto item = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->text() == QStringLiteral("Bus &Log...");
    });
    ASSERT_NE(item, actions.end());
    EXPECT_EQ((*item)->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    (*item)->trigger();
    // The same object as before: closing hides the window but keeps it, so the pointer taken at
    // the first opening is still good.
    EXPECT_EQ(dlg.LogWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST(BusLogWindow, SavesTheWholeLogAsTextAndCopiesTheSelectedLines) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    harness.Click("IDC_START");
    harness.Click("IDC_STOP");
    BusLogWindow* window = OpenWithCtrlL(dlg);
    ASSERT_NE(window, nullptr);
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString path = scratch.filePath(QStringLiteral("bus.txt"));
    ASSERT_TRUE(window->SaveTo(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is read back as UTF-8 and compared with the log's own text under the window's
    // heading. The three lines are the search, the start and the stop.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), dlg.Log().FileText(window->Heading()));
    EXPECT_EQ(dlg.Log().Lines().size(), 3u);

    QString error;
    // The folder "missing" does not exist, so the file cannot be created: SaveTo returns false and
    // fills in the error text.
    EXPECT_FALSE(window->SaveTo(scratch.filePath(QStringLiteral("missing/bus.txt")), &error));
    EXPECT_FALSE(error.isEmpty());

    // A selection from inside the second line to inside the third copies both whole.
    QPlainTextEdit* lines = LinesOf(*window);
    // Blocks count from zero, so this is the start's line. The cursor goes three characters in,
    // then one line down with the anchor kept, which selects the end of one line and the beginning
    // of the next. The copy still holds both lines whole, each with its line break.
    QTextCursor cursor(lines->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
    lines->setTextCursor(cursor);
    window->findChild<QPushButton*>(QStringLiteral("BusLogCopy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              dlg.Log().Lines()[1] + u'\n' + dlg.Log().Lines()[2] + u'\n');
}

TEST(BusLogWindow, KeepsItsBoundAndSaysHowManyOlderLinesWent) {
    QWidget dialog;
    BusLog log(2);
    BusLogWindow window(log, dialog);
    window.show();
    for (const char* line : {"one", "two", "three", "four"}) {
        // No utility dialog passes lines on here, so the test feeds both itself, the log first and
        // then the window. With a bound of 2, "three" pushes out "one" and "four" pushes out
        // "two".
        log.Append(QString::fromLatin1(line));
        window.Appended(QString::fromLatin1(line));
    }
    QPlainTextEdit* lines = LinesOf(window);
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("three\nfour"));
    const auto* dropped = window.findChild<QLabel*>(QStringLiteral("BusLogDropped"));
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->isVisible());
    EXPECT_EQ(dropped->text(), QStringLiteral("2 older lines dropped"));
}

// Started with nothing at its port; the board plugged in afterwards is found by the next press.
TEST(SearchAgain, APressWhileNoBoardIsOpenFindsABoardPluggedInAfterStartUp) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Nothing exists at this path yet, so the port leads nowhere; creating the link later stands
    // for plugging the board in.
    const std::filesystem::path link = scratch.filePath(QStringLiteral("ttyVORN")).toStdString();
    DialogHarness harness(link.string());
    ASSERT_FALSE(harness.Adapter().IsFound());
    EXPECT_EQ(harness.StartupBoxes().size(), 1u);

    // Still nothing there: the press searches, and fails as it always has.
    harness.Click("IDC_START");
    EXPECT_EQ(harness.TakeBoxTexts(),
              (BoxTexts{{QStringLiteral("Start Failed"), QStringLiteral("Error")}}));
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Start Failed"));

    const vorn::test::RunningSim board;
    std::filesystem::create_symlink(board.SlavePath(), link);
    // The final text alone would hide the welcome message, so the spy records each change of the
    // status: first the welcome, then the result of the press itself.
    QSignalSpy statuses(harness.Field("IDC_STATUS"), &QLineEdit::textChanged);
    harness.Click("IDC_START");
    EXPECT_TRUE(harness.TakeBoxTexts().empty());
    ASSERT_EQ(statuses.count(), 2);
    EXPECT_EQ(statuses.at(0).at(0).toString(),
              QStringLiteral("Welcome to VORN, COM Port Initialized"));
    EXPECT_EQ(statuses.at(1).at(0).toString(), QStringLiteral("Start")) << "the press went on";
    EXPECT_TRUE(board.WaitForLog("cmd a0 00 -> b0"));
    // Found once, the board is kept: the next press goes straight to the bus.
    harness.Click("IDC_STOP");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Stop"));
    const std::vector<std::string> boardLog = board.LogLines();
    // One DTR pulse over two presses shows that the second press did not open the port again.
    EXPECT_EQ(std::count(boardLog.begin(), boardLog.end(), "dtr-pulse"), 1);

    const std::string linkName = link.string();
    // A search that found nothing names the ports it tried, COM1 first; the rest are the test's.
    const std::string notFound = "No board found on COM1 (" + linkName + "), COM2 (";
    std::vector<std::string> lines = Untimed(harness.Dialog().Log());
    for (std::string& line : lines) {
        if (line.starts_with(notFound)) {
            line = notFound;
        }
    }
    // The two searches that found nothing are the one at start-up and the one of the first press.
    // That press still logs its start, with nothing back, before the next press finds the board.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         notFound,
                         notFound,
                         "a0 00 -> none  start  no reply",
                         "Port COM1 (" + linkName + "), board: VORN 2-Wire Sim 1.0",
                         "a0 00 -> b0  start  acknowledged",
                         "a3 00 -> b3  stop  acknowledged",
                     }));
}

}  // namespace
}  // namespace vorn::ui::test
