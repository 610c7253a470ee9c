// The dialog's layout in every font set it may be drawn in, and the font it takes from the desktop
// (dialog units: DialogUnitsTest.cpp).
#include <gtest/gtest.h>

#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <span>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "tests/ui/ControlText.h"
#include "ui/Artwork.h"
#include "ui/DialogBuilder.h"
#include "ui/DialogFont.h"
#include "ui/DialogTemplates.h"
#include "ui/DialogUnits.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

// ---- The layout in every font set the dialog may pick ----

// Families the dialog font may fall to on an ordinary machine, at the template's 8 points and at
// a desktop's large 16; each family that is installed (the project's install script brings them)
// is laid out and checked.
struct FontSet {
    const char* name;
    const char* family;
    int pointSize;
};

constexpr FontSet kFontSets[] = {
    {"DejaVuSans", "DejaVu Sans", 8},         {"DejaVuSansCondensed", "DejaVu Sans Condensed", 8},
    {"LiberationSans", "Liberation Sans", 8}, {"NotoSans", "Noto Sans", 8},
    {"DejaVuSansAt16", "DejaVu Sans", 16},    {"LiberationSansAt16", "Liberation Sans", 16},
    {"NotoSansAt16", "Noto Sans", 16},
};

class FontLayoutTest : public ::testing::TestWithParam<FontSet> {};

TEST_P(FontLayoutTest, ControlsFitTheirTextsAndNeitherOverlapNorLeaveTheDialog) {
    const QString family = QString::fromLatin1(GetParam().family);
    if (!QFontDatabase::hasFamily(family)) {
        GTEST_SKIP() << GetParam().family
                     << " is not installed (scripts/install-deps.sh brings it)";
    }
    QFont font(family);
    font.setPointSize(GetParam().pointSize);
    QDialog dialog;
    dialog.setFont(font);
    ASSERT_EQ(QFontInfo(dialog.font()).family(), family);
    const BuiltDialog built = BuildDialog(dialog, UtilityDialogTemplate());
    const QRect client(QPoint(0, 0), built.clientSize);
    const DialogBaseUnits base = BaseUnitsOf(font);
    EXPECT_GE(built.clientSize.width(), DialogUnitsToPixels(QSize(281, 183), base).width());

    const QFontMetrics metrics(font);
    const std::span<const ControlTemplate> rows = UtilityDialogTemplate().controls;
    for (std::size_t i = 0; i < built.controls.size(); ++i) {
        QWidget* control = built.controls[i];
        const char* name = rows[i].text[0] != '\0' ? rows[i].text : rows[i].identifier;
        EXPECT_TRUE(client.contains(control->geometry())) << name << " leaves the dialog";
        for (std::size_t j = i + 1; j < built.controls.size(); ++j) {
            EXPECT_FALSE(control->geometry().intersects(built.controls[j]->geometry()))
                << name << " overlaps row " << j + 1;
        }
        if (rows[i].kind == ControlKind::Button || rows[i].kind == ControlKind::Label) {
            const QString text = TextOf(control);
            EXPECT_LE(metrics.horizontalAdvance(text), control->contentsRect().width()) << name;
            EXPECT_LE(metrics.height(), control->height()) << name;
        }
        if (rows[i].kind == ControlKind::Picture) {
            // The picture fills its place beside the controls, in this font as in any other.
            const QPixmap pixmap = qobject_cast<QLabel*>(control)->pixmap();
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(),
                      ScaledWithBase(PictureSize(rows[i].picture), base));
            EXPECT_EQ(qobject_cast<QLabel*>(control)->contentsRect().size(),
                      pixmap.deviceIndependentSize().toSize());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontLayoutTest, ::testing::ValuesIn(kFontSets),
                         vorn::test::CaseName());

// The desktop's font decides the size where it is larger than the template's 8 points; the family
// is always one that is installed, so that no text goes through a list of absent ones.
struct FontSizeCase {
    const char* name;
    qreal desktop;
    qreal dialog;
};

const FontSizeCase kFontSizes[] = {
    {"SmallerDesktopKeepsEight", 6, 8}, {"EqualDesktop", 8, 8},           {"LargerDesktop", 9, 9},
    {"FractionalSize", 10.5, 10.5},     {"TwiceTheTemplateSize", 16, 16},
};

class DialogFontSize : public ::testing::TestWithParam<FontSizeCase> {};

TEST_P(DialogFontSize, TakesTheDesktopsSizeWhereLargerAndAnInstalledFamily) {
    const FontSizeCase& c = GetParam();
    QFont desktop(QStringLiteral("DejaVu Sans"));
    desktop.setPointSizeF(c.desktop);
    const QFont font = DialogFontFor(desktop);
    EXPECT_EQ(font.pointSizeF(), c.dialog) << "desktop at " << c.desktop << " pt";
    EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << font.family().toStdString();
    EXPECT_LE(font.families().size(), 1) << "a single family, not a list to fall through";
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogFontSize, ::testing::ValuesIn(kFontSizes),
                         vorn::test::CaseName());

TEST(DialogFont, ADesktopFontSizedInPixelsIsTakenWhereLarger) {
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(40);  // far above 8 pt at any resolution
    EXPECT_GT(DialogFontFor(pixels).pointSizeF(), 16);
}

TEST(DialogFont, TheDialogTakesTheDesktopsSize) {
    DialogHarness harness;
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    ASSERT_GT(desktop.pointSizeF(), 0);
    EXPECT_EQ(harness.Dialog().font().pointSizeF(), std::max<qreal>(8, desktop.pointSizeF()));
}

}  // namespace
}  // namespace vorn::ui::test
