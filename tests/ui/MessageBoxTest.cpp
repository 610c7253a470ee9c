// Message boxes as the window system shows them: wide enough for their caption, the start-up box
// centred on the screen, the ordinary pointer while one waits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCursor>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

#include "tests/support/DialogHarness.h"
#include "tests/support/PortEnvironment.h"
#include "tests/ui/ModalProbe.h"

namespace vorn::ui::test {
namespace {

// Beside its caption a title bar holds the window menu's icon and the buttons: a few lines'
// worth of the caption's height at the very least.
constexpr int kTitleBarLinesAtLeast = 4;

struct SeenBox {
    QRect frame;
    QString caption;
    QFont font;
};

// The first box `call` brings up, dismissed once seen.
std::optional<SeenBox> BoxDuring(const std::function<void()>& call) {
    std::optional<SeenBox> seen;
    ModalDuring(call, [&](QDialog& box) {
        seen = SeenBox{box.frameGeometry(), box.windowTitle(), box.font()};
        box.reject();
    });
    return seen;
}

TEST(MessageBox, IsWideEnoughForItsCaption) {
    DialogHarness harness(std::nullopt);
    CUtilityDlg& dlg = harness.Dialog();
    dlg.SetMessageSink({});  // the real box, run modally
    dlg.show();
    const std::optional<QString> captions[] = {QStringLiteral("Error"), QStringLiteral("COM Error"),
                                               QStringLiteral("Range Error"), std::nullopt};
    for (const std::optional<QString>& caption : captions) {
        const auto seen =
            BoxDuring([&] { dlg.MessageBox(QStringLiteral("Stop Failed"), caption); });
        ASSERT_TRUE(seen.has_value());
        QFont title = seen->font;
        title.setBold(true);
        const QFontMetrics metrics(title);
        EXPECT_GE(seen->frame.width(), metrics.horizontalAdvance(seen->caption) +
                                           kTitleBarLinesAtLeast * metrics.height())
            << seen->caption.toStdString();
    }
}

TEST(MessageBox, TheStartUpBoxIsCentredOnTheScreen) {
    DialogHarness harness(std::nullopt, false);
    CUtilityDlg& dlg = harness.Dialog();
    dlg.SetMessageSink({});
    const auto seen = BoxDuring([&] { dlg.OnInitDialog(); });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->caption, kTestAppName);
    const QPoint centre = dlg.screen()->availableGeometry().center();
    EXPECT_LE((seen->frame.center() - centre).manhattanLength(), 2)
        << "box at " << seen->frame.x() << "," << seen->frame.y();
}

TEST(MessageBox, TheNotFoundDetailsShowAPortNameWithItsControlBytesEscaped) {
    vorn::test::PortEnvironment ports;
    ports.Set(2, "/nonexistent/\x1b[2Jtty");
    CBusAdapter adapter;
    CUtilityDlg dlg(adapter);
    QString details;
    dlg.SetMessageSink([&](QMessageBox& box) { details = box.detailedText(); });
    dlg.OnInitDialog();
    EXPECT_TRUE(details.contains(
        QStringLiteral("COM2 (/nonexistent/\\x1b[2Jtty): could not open: missing")))
        << details.toStdString();
    EXPECT_FALSE(details.contains(QChar(0x1b)));
}

TEST(MessageBox, ShowDetailsFitsALongDevicePathOnOneLineAndStaysCentred) {
    vorn::test::PortEnvironment ports;
    // As long as a /dev/serial/by-id/ name, and on no machine.
    const std::string byId = "/nonexistent/usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0";
    ports.Set(2, byId);
    CBusAdapter adapter;
    CUtilityDlg dlg(adapter);
    dlg.SetMessageSink({});
    QRect before;
    QRect after;
    QTextEdit* details = nullptr;
    const auto seen =
        ModalDuring([&] { dlg.OnInitDialog(); },
                    [&](QDialog& box) {
                        before = box.frameGeometry();
                        for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
                            if (button->text().startsWith(QStringLiteral("Show Details"))) {
                                button->click();
                            }
                        }
                        QCoreApplication::processEvents();
                        after = box.frameGeometry();
                        details = box.findChild<QTextEdit*>();
                        ASSERT_NE(details, nullptr);
                        ASSERT_TRUE(details->isVisible());
                        EXPECT_TRUE(details->toPlainText().contains(QString::fromStdString(byId)));
                        // Every line whole and in view: no wrapping, nothing to scroll sideways.
                        EXPECT_EQ(details->lineWrapMode(), QTextEdit::NoWrap);
                        EXPECT_EQ(details->horizontalScrollBar()->maximum(), 0);
                        box.reject();
                    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_GT(after.height(), before.height()) << "the details never showed";
    const QPoint centre = dlg.screen()->availableGeometry().center();
    EXPECT_LE((after.center() - centre).manhattanLength(), 2)
        << "box grew to " << after.x() << "," << after.y() << " " << after.width() << "x"
        << after.height();
}

TEST(MessageBox, ShowsTheOrdinaryPointerAndTheWaitCursorComesBack) {
    DialogHarness harness(FaultyBoard(sim::CommandFault::NoReply));
    std::vector<Qt::CursorShape> shapes;
    const auto shape = [] {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor != nullptr ? cursor->shape() : Qt::BitmapCursor;  // Bitmap: none set
    };
    harness.Dialog().SetMessageSink([&](QMessageBox&) { shapes.push_back(shape()); });
    harness.SetText("IDC_WRITE_DATA1", QStringLiteral("0102"));
    // The second byte goes out after the first box: under the wait cursor again.
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (shapes.size() == 1 && shape() == Qt::WaitCursor) {
            shapes.push_back(Qt::WaitCursor);
        }
    });
    probe.start();
    harness.Click("IDC_WRITE_BYTES1");
    EXPECT_EQ(shapes,
              (std::vector<Qt::CursorShape>{Qt::ArrowCursor, Qt::WaitCursor, Qt::ArrowCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vorn::ui::test
