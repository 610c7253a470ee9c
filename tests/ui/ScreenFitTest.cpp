// The dialog on screens of any size: the font it shrinks to, where it is placed, and the window it
// is (ordinary, not modal).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "ui/DialogFont.h"
#include "ui/DialogTemplates.h"
#include "ui/DialogUnits.h"
#include "ui/ScreenFit.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

QSize TemplateUnits() {
    const DialogTemplate& dialog = UtilityDialogTemplate();
    return {dialog.width, dialog.height};
}

QSize PixelsIn(const QFont& font) {
    return DialogUnitsToPixels(TemplateUnits(), BaseUnitsOf(font));
}

QFont FontOf(qreal points) {
    QFont font = DialogFont();
    font.setPointSizeF(points);
    return font;
}

TEST(ScreenFit, KeepsTheFontWhereTheDialogFitsAndShrinksItJustEnoughWhereNot) {
    const QFont large = FontOf(14);
    EXPECT_EQ(FontToFit(large, TemplateUnits(), PixelsIn(large)).pointSizeF(), 14);

    // Room for the dialog in 10 pt: the largest size that fits is 10 pt or a little above.
    const QSize room = PixelsIn(FontOf(10));
    const QFont fitted = FontToFit(large, TemplateUnits(), room);
    EXPECT_GE(fitted.pointSizeF(), 10);
    EXPECT_LT(fitted.pointSizeF(), 14);
    EXPECT_EQ(fitted.family(), large.family());
    const QSize pixels = PixelsIn(fitted);
    EXPECT_LE(pixels.width(), room.width());
    EXPECT_LE(pixels.height(), room.height());
    // Half a point more would not fit.
    const QSize larger = PixelsIn(FontOf(fitted.pointSizeF() + 0.5));
    EXPECT_TRUE(larger.width() > room.width() || larger.height() > room.height());
}

TEST(ScreenFit, NeverGoesUnderTheReadableMinimum) {
    const QFont fitted = FontToFit(FontOf(8), TemplateUnits(), QSize(40, 30));
    EXPECT_EQ(fitted.pointSizeF(), kMinimumPointSize);
}

struct PlaceCase {
    const char* name;
    QRect frame;
    QRect placed;
};

// A screen of 800 x 600 whose available area leaves a panel of 30 at the top.
const QRect kAvailable(0, 30, 800, 570);

const PlaceCase kPlaces[] = {
    {"Inside", QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
    {"OffTheLeftAndTop", QRect(-92, -20, 400, 300), QRect(0, 30, 400, 300)},
    {"OffTheRightAndBottom", QRect(600, 500, 400, 300), QRect(400, 300, 400, 300)},
    {"WiderThanTheScreen", QRect(-50, 100, 900, 300), QRect(0, 100, 900, 300)},
    {"TallerThanTheScreen", QRect(100, 200, 400, 700), QRect(100, 30, 400, 700)},
};

class Placement : public testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, PutsTheWholeFrameOnTheScreenOrAtLeastItsCaption) {
    EXPECT_EQ(PlacedWithin(GetParam().frame, kAvailable), GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(Frames, Placement, testing::ValuesIn(kPlaces), vorn::test::CaseName());

// The offscreen screen holds the dialog: no smaller font, no scrolling, no Maximise, and the
// frame estimated around it is placed on the screen.
TEST(ScreenFit, ADialogThatFitsKeepsItsFontAndFixedSizeAndIsPlacedOnTheScreen) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    EXPECT_EQ(dlg.font().pointSizeF(), DialogFont().pointSizeF());
    EXPECT_FALSE(dlg.Scrolls());
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    const QRect available = dlg.screen()->availableGeometry();
    const QRect frame = dlg.geometry().marginsAdded(EstimatedFrame(dlg.font()));
    EXPECT_TRUE(available.contains(QRect(dlg.pos(), frame.size()))) << "placed off the screen";
}

// Run as the program runs it: an ordinary window, not modal, that its boxes are modal to.
TEST(MainWindow, RunsAsAnOrdinaryWindowThatIsNotModal) {
    DialogHarness harness(sim::SimConfig{}, false);
    CUtilityDlg& dlg = harness.Dialog();
    bool checked = false;
    QTimer::singleShot(0, &dlg, [&] {
        checked = true;
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.windowType(), Qt::Window);
        EXPECT_EQ(dlg.windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        harness.Click("IDC_STOP");  // a press runs as it always did
        dlg.OnCancel();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(checked);
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Stop"));
}

}  // namespace
}  // namespace vorn::ui::test
