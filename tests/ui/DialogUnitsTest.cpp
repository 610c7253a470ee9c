// Dialog units: their conversion to pixels, the pictures scaled with them, and the base units a
// font gives.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <cstdlib>

#include "tests/support/CaseName.h"
#include "ui/DialogUnits.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

// ---- Dialog units ----

struct ConvertCase {
    const char* name;
    DialogBaseUnits base;
    QRect du;
    QRect px;
};

// x = du * cx / 4, y = du * cy / 8, halves rounded up.
const ConvertCase kConversions[] = {
    {"AnEditOfTheTemplateFont", {6, 13}, {73, 18, 25, 14}, {110, 29, 38, 23}},
    {"TheWholeDialog", {6, 13}, {0, 0, 281, 183}, {0, 0, 422, 297}},
    {"TheStopButtonInAWiderFont", {7, 13}, {103, 89, 86, 14}, {180, 145, 151, 23}},
    {"ExactMultiples", {8, 16}, {4, 8, 1, 1}, {8, 16, 2, 2}},
    {"HalvesRoundedUp", {5, 11}, {1, 1, 3, 3}, {1, 1, 4, 4}},
};

class DialogUnitsConversion : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(DialogUnitsConversion, ConvertWithRoundingFromTheBaseUnits) {
    const ConvertCase& c = GetParam();
    EXPECT_EQ(DialogUnitsToPixels(c.du, c.base), c.px);
}

INSTANTIATE_TEST_SUITE_P(Rects, DialogUnitsConversion, ::testing::ValuesIn(kConversions),
                         vorn::test::CaseName());

struct PictureCase {
    const char* name;
    DialogBaseUnits base;
    QSize own;
    QSize scaled;
};

const PictureCase kPictures[] = {
    {"TheFontThePicturesWereDrawnFor", {6, 13}, {74, 104}, {74, 104}},
    {"NarrowerFontKeepsThePanelAboveExit", {5, 12}, {74, 104}, {62, 96}},
    {"TwiceTheUnitsTwiceThePicture", {12, 26}, {253, 25}, {506, 50}},
};

class PictureScaling : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureScaling, PicturesScaleWithTheBaseUnitsFromTheTemplateFont) {
    const PictureCase& c = GetParam();
    EXPECT_EQ(ScaledWithBase(c.own, c.base), c.scaled);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureScaling, ::testing::ValuesIn(kPictures),
                         vorn::test::CaseName());

TEST(DialogUnits, BaseUnitsComeFromTheLettersAndTheHeight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    const DialogBaseUnits base = BaseUnitsOf(font);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_LE(std::abs(base.cx * 52 - letters), 26) << "the average of the 52 letters, rounded";
    EXPECT_EQ(base.cy, metrics.height());
    font.setPointSize(16);
    EXPECT_GT(BaseUnitsOf(font).cx, base.cx) << "a larger font must spread the layout";
}

}  // namespace
}  // namespace vorn::ui::test
