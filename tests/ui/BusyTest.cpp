// While a handler runs: the dialog keeps painting, the wait cursor stays, input made meanwhile
// is dropped, and the close box or Escape ends a scan at its next address and then the program.
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

constexpr int kTickMs = 5;
constexpr std::size_t kScanCommands = 128 * 3;

// Every byte at its real time on the wire: a scan takes a few hundred milliseconds.
sim::SimConfig PacedBoard() {
    sim::SimConfig config;
    config.pace = true;
    return config;
}

bool WaitCursorUp() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

// Calls `during` on every tick of the dialog's event loop that comes while the wait cursor is up.
class WhileBusy : public QObject {
  public:
    explicit WhileBusy(std::function<void()> during) : m_during(std::move(during)) {
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (WaitCursorUp()) {
                ++m_busyTicks;
                m_during();
            }
        });
        m_timer.start();
    }
    int BusyTicks() const { return m_busyTicks; }

  private:
    std::function<void()> m_during;
    QTimer m_timer;
    int m_busyTicks = 0;
};

// Counts the dialog's paint events.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Paints() const { return m_paints; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

  private:
    int m_paints = 0;
};

TEST(Busy, DuringAScanTheDialogPaintsAndDropsClicksKeysAndPresses) {
    DialogHarness harness(PacedBoard());
    CUtilityDlg& dlg = harness.Dialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    harness.SetText("IDC_ADDRESS", QStringLiteral("A0"));
    const PaintCounter painted(dlg);
    int paintsWhileBusy = -1;
    const WhileBusy meanwhile([&] {
        // The operator clicks, types and presses Enter on a button; a screen reader presses one.
        QTest::mouseClick(harness.Button("IDC_START"), Qt::LeftButton);
        QTest::keyClicks(harness.Field("IDC_ADDRESS"), QStringLiteral("9"));
        harness.Button("IDC_STOP")->setFocus();
        QTest::keyClick(harness.Button("IDC_STOP"), Qt::Key_Return);
        harness.Button("IDC_RESET_BUS")->click();
        dlg.update();
        paintsWhileBusy = painted.Paints();
    });

    harness.Click("IDC_FIND_DEVICES");

    EXPECT_GT(meanwhile.BusyTicks(), 0) << "the dialog's events stood still during the scan";
    EXPECT_GT(paintsWhileBusy, 0) << "the dialog did not paint during the scan";
    EXPECT_EQ(harness.Text("IDC_STATUS"),
              QStringLiteral("The Following Addresses Were Found: 90h a0h d0h "));
    EXPECT_EQ(harness.Text("IDC_ADDRESS"), QStringLiteral("d0")) << "typing went into the field";
    EXPECT_TRUE(harness.TakeBoxes().empty());
    QApplication::processEvents();  // anything held back would come now
    EXPECT_EQ(harness.TakeCommands(kScanCommands).size(), kScanCommands)
        << "input made during the scan reached the bus";
    EXPECT_EQ(harness.Text("IDC_STATUS"),
              QStringLiteral("The Following Addresses Were Found: 90h a0h d0h "));
}

struct EndCase {
    const char* name;
    std::function<void(DialogHarness&)> end;
};

class EndDuringScanTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndDuringScanTest, EndsTheScanAtTheNextAddressAndThenTheProgram) {
    DialogHarness harness(PacedBoard(), false);
    CUtilityDlg& dlg = harness.Dialog();
    QObject::connect(&dlg, &CUtilityDlg::Shown, [&] {
        QTimer::singleShot(0, &dlg, [&] { harness.Click("IDC_FIND_DEVICES"); });
    });
    bool asked = false;
    const WhileBusy meanwhile([&] {
        if (!asked) {
            asked = true;
            GetParam().end(harness);
        }
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(WaitCursorUp());
    EXPECT_TRUE(harness.TakeBoxes().empty());
    // The start-up exchanges aside, the scan stopped long before its 384 exchanges.
    EXPECT_LT(harness.TakeCommands().size(), kScanCommands / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndDuringScanTest,
    ::testing::Values(EndCase{"CloseBox", [](DialogHarness& h) { h.Dialog().close(); }},
                      EndCase{"Escape",
                              [](DialogHarness& h) {
                                  QTest::keyClick(h.Field("IDC_ADDRESS"), Qt::Key_Escape);
                              }},
                      EndCase{"EndSignalsRoute", [](DialogHarness& h) { h.Dialog().OnCancel(); }}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::ui::test
