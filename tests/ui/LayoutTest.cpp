// The dialog template against the places that must hold, the controls built from it, and the
// layout's properties in every font the dialog may be drawn in.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "ui/Artwork.h"
#include "ui/DialogBuilder.h"
#include "ui/DialogFont.h"
#include "ui/DialogTemplates.h"
#include "ui/DialogUnits.h"
#include "ui/ResourceIds.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

// ---- The template: checked once against the numbers the operator's window must keep ----

struct Place {
    // Both labels and both pictures carry -1, so an id does not identify a row; the test pairs
    // rows by position instead.
    int id;
    ControlKind kind;
    const char* text;
    // Dialog units, not pixels: a horizontal unit is a quarter of the base width, a vertical one
    // an eighth of the base height.
    int x, y, w, h;
};

TEST(DialogTemplate, KeepsEveryControlItsIdKindTextAndPlaceInOrder) {
    using K = ControlKind;
    // The order counts as well as the contents. The artwork test below reaches the two pictures by
    // index, so moving a row here and in the template means changing those indexes too.
    const Place required[] = {
        {1001, K::Edit, "", 73, 18, 25, 14},
        {1002, K::Edit, "", 6, 36, 92, 14},
        {1003, K::Edit, "", 6, 54, 92, 14},
        {1004, K::Edit, "", 163, 54, 25, 14},
        {1010, K::Button, "Start", 103, 0, 85, 14},
        {1008, K::Button, "Write Addr Byte", 103, 18, 55, 14},
        {1012, K::Button, "Read Addr Byte", 194, 18, 79, 14},
        {3, K::Button, "Write Byte(s)", 103, 36, 55, 14},
        {6, K::Button, "Read Byte w/NACK", 194, 36, 79, 14},
        {4, K::Button, "Write Byte(s)", 103, 54, 55, 14},
        {5, K::Button, "Read Byte(s) w/ACK", 194, 72, 79, 14},
        {1011, K::Button, "Stop", 103, 89, 86, 14},
        {1015, K::Button, "Find Device Address(es)", 6, 113, 92, 14},
        {1016, K::Button, "Reset Bus", 103, 113, 116, 14},
        {1007, K::Button, "Exit", 223, 157, 50, 14},
        {1006, K::Edit, "", 163, 36, 25, 15},
        {-1, K::Label, "# Bytes To Read w/ACK", 194, 54, 79, 15},
        {1005, K::Edit, "", 103, 72, 86, 13},
        {-1, K::Picture, "", 6, 157, 173, 19},
        {-1, K::Label, "Status", 6, 128, 32, 8},
        {1009, K::Edit, "", 6, 138, 213, 15},
        {-1, K::Picture, "", 224, 89, 49, 64},
    };
    const DialogTemplate& dialog = UtilityDialogTemplate();
    EXPECT_EQ(dialog.id, 102);
    EXPECT_STREQ(dialog.caption, "VORN");
    EXPECT_EQ(dialog.width, 281);
    EXPECT_EQ(dialog.height, 183);
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i and
    // would run past the end of a shorter template.
    ASSERT_EQ(dialog.controls.size(), std::size(required));
    for (std::size_t i = 0; i < std::size(required); ++i) {
        const ControlTemplate& row = dialog.controls[i];
        const Place& place = required[i];
        SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + row.identifier);
        EXPECT_EQ(row.id, place.id);
        EXPECT_EQ(row.kind, place.kind);
        EXPECT_STREQ(row.text, place.text);
        // One comparison of the whole rectangle covers all four numbers, and a failure prints them
        // together.
        EXPECT_EQ(QRect(row.x, row.y, row.w, row.h), QRect(place.x, place.y, place.w, place.h));
    }
}

// ---- The dialog built from it ----

QString TextOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        return button->text();
    }
    // Whatever is neither an edit nor a button must be a label, since the cast is dereferenced
    // unchecked. The callers keep to this by asking only for rows of kind Button or Label.
    return qobject_cast<QLabel*>(control)->text();
}

// Label and Picture are both QLabel widgets, so the class alone cannot tell them apart; the pixmap
// does. A picture row whose image came out null therefore counts as a Label and fails its check.
bool IsKind(QWidget* control, ControlKind kind) {
    auto* label = qobject_cast<QLabel*>(control);
    switch (kind) {
        case ControlKind::Edit:
            return qobject_cast<QLineEdit*>(control) != nullptr;
        case ControlKind::Button:
            return qobject_cast<QPushButton*>(control) != nullptr;
        case ControlKind::Label:
            return label != nullptr && label->pixmap().isNull();
        case ControlKind::Picture:
            return label != nullptr && !label->pixmap().isNull();
    }
    return false;
}

// The controls in creation order: the children that carry a control id.
std::vector<QWidget*> Controls(QWidget& dialog) {
    std::vector<QWidget*> controls;
    // Qt lists children in the order they were added, which is what lets callers match the result
    // to template rows by index. Raising or lowering a child widget would change that order. Only
    // direct children are searched, so widgets nested inside a control are left out.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Tests that the property exists, not its value, so the labels and pictures with id -1 are
        // kept.
        if (child->property(kControlIdProperty).isValid()) {
            controls.push_back(child);
        }
    }
    return controls;
}

TEST(Layout, EveryTemplateRowBecomesItsControlInItsPlace) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    const std::span<const ControlTemplate> rows = UtilityDialogTemplate().controls;
    const std::vector<QWidget*> controls = Controls(dlg);
    ASSERT_EQ(controls.size(), rows.size());
    // Taken from the dialog's own font, so the expected places hold whatever font the desktop
    // leads it to.
    const DialogBaseUnits base = BaseUnitsOf(dlg.font());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ControlTemplate& row = rows[i];
        QWidget* control = controls[i];
        SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + row.identifier);
        EXPECT_EQ(control->objectName(), QString::fromLatin1(row.identifier));
        EXPECT_EQ(control->property(kControlIdProperty).toInt(), row.id);
        // Ends the test on a wrong kind, since TextOf below relies on the widget being of the
        // class its row names.
        ASSERT_TRUE(IsKind(control, row.kind));
        EXPECT_EQ(control->geometry(), ControlGeometry(row, base));
        EXPECT_TRUE(control->isEnabled());
        if (row.kind != ControlKind::Picture) {
            // A row without an accessible name of its own falls back to its visible text.
            EXPECT_EQ(control->accessibleName(),
                      QString::fromUtf8(row.accessibleName ? row.accessibleName : row.text));
        }
        // Edits and pictures have an empty text in the template, so there is no caption to
        // compare.
        if (row.kind == ControlKind::Button || row.kind == ControlKind::Label) {
            EXPECT_EQ(TextOf(control), QString::fromUtf8(row.text));
        }
    }
}

// Both buttons read "Write Byte(s)", so their caption alone cannot tell a listener which field is
// meant; the description has to differ.
TEST(Layout, TheTwoWriteButtonsTellScreenReadersWhichFieldTheySend) {
    DialogHarness harness;
    EXPECT_EQ(harness.Button("IDC_WRITE_BYTES1")->accessibleDescription(),
              QStringLiteral("Sends the bytes of Write Data 1"));
    EXPECT_EQ(harness.Button("IDC_WRITE_BYTES2")->accessibleDescription(),
              QStringLiteral("Sends the bytes of Write Data 2"));
}

TEST(Layout, WindowShowsOnlyACloseBoxAndKeepsItsSize) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("VORN"));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_EQ(dlg.size(), dlg.minimumSize());
    // A lower bound only: the window may be wider than the template asks. With base units of 6 by
    // 13 the bound is 281 * 6 / 4 = 421.5, rounded to 422 pixels.
    EXPECT_GE(dlg.size().width(),
              DialogUnitsToPixels(QSize(281, 183), BaseUnitsOf(dlg.font())).width());
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

// Adds up the differences of the three channels and ignores alpha, which leaves room for slight
// shifts in drawing. The colours compared below stay far apart: white and khaki differ by 63 + 63
// + 127 = 253, khaki and navy by 384.
bool Near(QColor a, QColor b) {
    constexpr int kTolerance = 40;
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           kTolerance;
}

// Whether any pixel of the rows [top, bottom) (fractions of the height) is close to the colour.
bool RowsShow(const QImage& image, double top, double bottom, QColor colour) {
    // The first row is rounded down and the last is the one just below the fraction. In an image
    // 104 pixels high, 0.53 to 0.69 scans rows 55 to 71, as the limits are 55.12 and 71.76.
    for (int y = static_cast<int>(top * image.height()); y < bottom * image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Near(image.pixelColor(x, y), colour)) {
                return true;
            }
        }
    }
    return false;
}

TEST(Layout, ArtworkIsDrawnToItsDescription) {
    DialogHarness harness;
    const std::vector<QWidget*> controls = Controls(harness.Dialog());
    // Index 21 is the last template row, the panel at 224,89; index 18 is the banner at 6,157.
    // Their shared id of -1 cannot be used to look them up.
    const QImage panel = qobject_cast<QLabel*>(controls[21])->pixmap().toImage();
    const QImage banner = qobject_cast<QLabel*>(controls[18])->pixmap().toImage();
    const QColor navy(0x00, 0x00, 0x80);
    const QColor khaki(0xC0, 0xC0, 0x80);
    const QColor white(Qt::white);

    EXPECT_TRUE(Near(panel.pixelColor(0, 0), navy));
    EXPECT_TRUE(Near(panel.pixelColor(panel.width() - 1, panel.height() - 1), navy));
    EXPECT_TRUE(RowsShow(panel, 0, 0.53, white)) << "VORN, 2-Wire, Utility in white";
    EXPECT_TRUE(RowsShow(panel, 0.53, 0.69, khaki)) << "REV. 1.0 in khaki";
    // Guards the split between the bands: khaki must not reach into the part that holds the white
    // title lines.
    EXPECT_FALSE(RowsShow(panel, 0, 0.53, khaki));
    EXPECT_TRUE(RowsShow(panel, 0.72, 1, white)) << "ALL DATA / IN HEX in white";

    EXPECT_TRUE(Near(banner.pixelColor(banner.width() - 1, banner.height() - 1), white))
        << "a white ground";
    EXPECT_TRUE(Near(banner.pixelColor(banner.width() / 2, 0), white));
    EXPECT_TRUE(RowsShow(banner, 0, 1, navy));

    // QIcon does not enlarge its images to meet a request, so getting the full 32 by 32 shows that
    // the icon holds one at least that large.
    const QPixmap icon = harness.Dialog().Icon().pixmap(QSize(32, 32));
    EXPECT_EQ(icon.size(), QSize(32, 32));
    // Equal cache keys mean that both are the same icon data, not merely two icons that look
    // alike.
    EXPECT_EQ(harness.Dialog().windowIcon().cacheKey(), harness.Dialog().Icon().cacheKey());
}

// ---- The layout in every font set the dialog may pick ----

// Families the dialog font may fall to on an ordinary machine, at the template's 8 points and at
// a desktop's large 16; each family that is installed (the project's install script brings them)
// is laid out and checked.
struct FontSet {
    const char* name;
    // Must be the exact family name, because it is compared with the one the font system reports.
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
    // A plain dialog rather than the harness's, so that the font is the one under test and not one
    // derived from the desktop.
    QDialog dialog;
    dialog.setFont(font);
    // QFontInfo reports the font really used. Had Qt substituted another family, the checks below
    // would pass or fail for the wrong font.
    ASSERT_EQ(QFontInfo(dialog.font()).family(), family);
    const BuiltDialog built = BuildDialog(dialog, UtilityDialogTemplate());
    const QRect client(QPoint(0, 0), built.clientSize);
    const DialogBaseUnits base = BaseUnitsOf(font);
    EXPECT_GE(built.clientSize.width(), DialogUnitsToPixels(QSize(281, 183), base).width());

    const QFontMetrics metrics(font);
    const std::span<const ControlTemplate> rows = UtilityDialogTemplate().controls;
    for (std::size_t i = 0; i < built.controls.size(); ++i) {
        QWidget* control = built.controls[i];
        // Used only in failure messages; edits and pictures have no text, so they are named by
        // their identifier.
        const char* name = rows[i].text[0] != '\0' ? rows[i].text : rows[i].identifier;
        EXPECT_TRUE(client.contains(control->geometry())) << name << " leaves the dialog";
        // Starting after i compares each pair once and never a control with itself.
        for (std::size_t j = i + 1; j < built.controls.size(); ++j) {
            EXPECT_FALSE(control->geometry().intersects(built.controls[j]->geometry()))
                << name << " overlaps row " << j + 1;
        }
        if (rows[i].kind == ControlKind::Button || rows[i].kind == ControlKind::Label) {
            const QString text = TextOf(control);
            EXPECT_LE(metrics.horizontalAdvance(text), control->contentsRect().width()) << name;
            // The tightest case is the "Status" label: 8 units high, it comes to 8 * cy / 8 = cy
            // pixels, exactly the font's height with nothing to spare.
            EXPECT_LE(metrics.height(), control->height()) << name;
        }
        if (rows[i].kind == ControlKind::Picture) {
            // The picture fills its place beside the controls, in this font as in any other.
            const QPixmap pixmap = qobject_cast<QLabel*>(control)->pixmap();
            // The device-independent size is compared because layout works in those units; on a
            // high-density screen the pixmap holds more real pixels than that.
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(),
                      ScaledWithBase(PictureSize(rows[i].picture), base));
            // The room inside the label equals the picture, so it is neither cropped nor
            // surrounded by a gap.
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

// Expected is the larger of 8 and the desktop's size: 6 gives 8, while 10.5 stays 10.5, so a
// fraction must not be rounded away.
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
    // A font sized in pixels reports a point size of -1, so comparing point sizes directly would
    // take it for a small one. At 96 dots per inch 40 pixels are 40 * 72 / 96 = 30 points, well
    // over the 16 asked for below.
    pixels.setPixelSize(40);  // far above 8 pt at any resolution
    EXPECT_GT(DialogFontFor(pixels).pointSizeF(), 16);
}

TEST(DialogFont, TheDialogTakesTheDesktopsSize) {
    DialogHarness harness;
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A desktop font sized in pixels would report -1 here, and the maximum below would then expect
    // 8 whatever the real size.
    ASSERT_GT(desktop.pointSizeF(), 0);
    EXPECT_EQ(harness.Dialog().font().pointSizeF(), std::max<qreal>(8, desktop.pointSizeF()));
}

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
    // Each of the four numbers is converted and rounded by itself. For 73, 18, 25, 14 with base 6
    // by 13 the results are 109.5, 29.25, 37.5 and 22.75, giving 110, 29, 38 and 23. The right
    // edge is thus 148, although converting 73 + 25 = 98 directly would give 147.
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

// Width scales by cx / 6 and height by cy / 13, each on its own, so proportions may change. With
// base 5 by 12 the panel becomes 74 * 5 / 6 = 62 by 104 * 12 / 13 = 96. Its top is at 134 and it
// ends at 230, above Exit at 236; unscaled it would reach 238 and overlap the button.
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
    // Rounding the average moves it by at most half a pixel, which over 52 letters is 26. For
    // example, letters 330 pixels wide average 6.35, so cx is 6 and the difference is 330 - 312 =
    // 18.
    EXPECT_LE(std::abs(base.cx * 52 - letters), 26) << "the average of the 52 letters, rounded";
    EXPECT_EQ(base.cy, metrics.height());
    font.setPointSize(16);
    // Compares with the 8-point base units taken earlier, which changing the font's size
    // afterwards leaves untouched.
    EXPECT_GT(BaseUnitsOf(font).cx, base.cx) << "a larger font must spread the layout";
}

}  // namespace
}  // namespace vorn::ui::test
