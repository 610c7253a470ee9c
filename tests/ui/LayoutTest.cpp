// The dialog template against the places that must hold, and the controls built from it (the
// layout in every font the dialog may be drawn in: FontLayoutTest.cpp).
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "tests/support/DialogHarness.h"
#include "tests/ui/ControlText.h"
#include "ui/Artwork.h"
#include "ui/DialogBuilder.h"
#include "ui/DialogTemplates.h"
#include "ui/DialogUnits.h"
#include "ui/ResourceIds.h"

namespace vorn::ui::test {
namespace {

// ---- The template: checked once against the numbers the operator's window must keep ----

struct Place {
    // Not unique: both labels and both pictures carry -1, so rows are matched by position and not
    // by id.
    int id;
    ControlKind kind;
    const char* text;
    // In dialog units, which become pixels only once the dialog's font is known.
    int x, y, w, h;
};

// Order is part of the requirement: the tests of the built dialog pair controls with rows by
// index, and the artwork test picks its two pictures by position.
TEST(DialogTemplate, KeepsEveryControlItsIdKindTextAndPlaceInOrder) {
    using K = ControlKind;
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
    // Stops here on a different number of rows, since the loop indexes both lists with one
    // counter.
    ASSERT_EQ(dialog.controls.size(), std::size(required));
    for (std::size_t i = 0; i < std::size(required); ++i) {
        const ControlTemplate& row = dialog.controls[i];
        const Place& place = required[i];
        // Failure messages count rows from 1, so index 18, the banner, is reported as row 19.
        SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + row.identifier);
        EXPECT_EQ(row.id, place.id);
        EXPECT_EQ(row.kind, place.kind);
        EXPECT_STREQ(row.text, place.text);
        EXPECT_EQ(QRect(row.x, row.y, row.w, row.h), QRect(place.x, place.y, place.w, place.h));
    }
}

// ---- The dialog built from it ----

bool IsKind(QWidget* control, ControlKind kind) {
    // Null for anything but a QLabel, so both label cases test it before asking for the pixmap.
    auto* label = qobject_cast<QLabel*>(control);
    switch (kind) {
        case ControlKind::Edit:
            return qobject_cast<QLineEdit*>(control) != nullptr;
        case ControlKind::Button:
            return qobject_cast<QPushButton*>(control) != nullptr;
        case ControlKind::Label:
            // Labels and pictures are the same Qt class; only the presence of a pixmap tells them
            // apart. A picture whose artwork failed to load would therefore count as a label.
            return label != nullptr && label->pixmap().isNull();
        case ControlKind::Picture:
            return label != nullptr && !label->pixmap().isNull();
    }
    // Reached only by a value outside the four kinds.
    return false;
}

// The controls in creation order: the children that carry a control id.
std::vector<QWidget*> Controls(QWidget& dialog) {
    std::vector<QWidget*> controls;
    // Qt lists children in the order they were added, but raise() or lower() on a child moves it
    // in that list and would break the pairing with the template rows. Direct children only, so
    // that widgets inside a control are not searched.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Tests that the property exists, not its value: the labels and pictures with id -1 must
        // stay in the list.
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
    // Taken from the font the dialog really uses, so the expected pixel places hold whichever font
    // the machine supplies.
    const DialogBaseUnits base = BaseUnitsOf(dlg.font());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ControlTemplate& row = rows[i];
        QWidget* control = controls[i];
        SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + row.identifier);
        EXPECT_EQ(control->objectName(), QString::fromLatin1(row.identifier));
        EXPECT_EQ(control->property(kControlIdProperty).toInt(), row.id);
        ASSERT_TRUE(IsKind(control, row.kind));
        EXPECT_EQ(control->geometry(), ControlGeometry(row, base));
        EXPECT_TRUE(control->isEnabled());
        if (row.kind != ControlKind::Picture) {
            // A row without an accessible name of its own is announced by its text, so a row with
            // neither is expected to have an empty name.
            EXPECT_EQ(control->accessibleName(),
                      QString::fromUtf8(row.accessibleName ? row.accessibleName : row.text));
        }
        // Edits and pictures have no caption to compare.
        if (row.kind == ControlKind::Button || row.kind == ControlKind::Label) {
            EXPECT_EQ(TextOf(control), QString::fromUtf8(row.text));
        }
    }
}

// Rows 8 and 10 share the caption "Write Byte(s)", so the caption alone cannot say which field is
// sent.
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
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_EQ(dlg.size(), dlg.minimumSize());
    // The template's width is a lower bound: the window may be wider, but never so narrow that it
    // cuts into the template's area.
    EXPECT_GE(dlg.size().width(),
              DialogUnitsToPixels(QSize(281, 183), BaseUnitsOf(dlg.font())).width());
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

// Adds up the differences of the three channels and ignores alpha. Against navy (0, 0, 128), the
// colour (10, 10, 138) differs by 30 and passes, while (20, 20, 128) differs by 40 and does not.
// Navy, khaki and white lie more than 200 apart, so no pixel can match two of them.
bool Near(QColor a, QColor b) {
    constexpr int kTolerance = 40;
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           kTolerance;
}

// Whether any pixel of the rows [top, bottom) (fractions of the height) is close to the colour.
bool RowsShow(const QImage& image, double top, double bottom, QColor colour) {
    // The start is rounded down and the end is compared unrounded, so a row cut by a boundary
    // belongs to both bands. At a height of 128, 0.53 gives 67.84: the upper band ends with row 67
    // and the next one begins with it.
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
    // Indices 21 and 18 are the last template row and the fourth from last. A row inserted before
    // either of them shifts these numbers.
    const QImage panel = qobject_cast<QLabel*>(controls[21])->pixmap().toImage();
    const QImage banner = qobject_cast<QLabel*>(controls[18])->pixmap().toImage();
    const QColor navy(0x00, 0x00, 0x80);
    const QColor khaki(0xC0, 0xC0, 0x80);
    const QColor white(Qt::white);

    EXPECT_TRUE(Near(panel.pixelColor(0, 0), navy));
    EXPECT_TRUE(Near(panel.pixelColor(panel.width() - 1, panel.height() - 1), navy));
    EXPECT_TRUE(RowsShow(panel, 0, 0.53, white)) << "VORN, 2-Wire, Utility in white";
    EXPECT_TRUE(RowsShow(panel, 0.53, 0.69, khaki)) << "REV. 1.0 in khaki";
    // Together with the check above, this places the khaki text: it must appear in its own band
    // and nowhere higher.
    EXPECT_FALSE(RowsShow(panel, 0, 0.53, khaki));
    EXPECT_TRUE(RowsShow(panel, 0.72, 1, white)) << "ALL DATA / IN HEX in white";

    EXPECT_TRUE(Near(banner.pixelColor(banner.width() - 1, banner.height() - 1), white))
        << "a white ground";
    EXPECT_TRUE(Near(banner.pixelColor(banner.width() / 2, 0), white));
    // The corner and top edge are white, so navy found anywhere in the banner must come from what
    // is drawn on that ground.
    EXPECT_TRUE(RowsShow(banner, 0, 1, navy));

    // QIcon may hand back a smaller pixmap than requested, so the size is checked too.
    const QPixmap icon = harness.Dialog().Icon().pixmap(QSize(32, 32));
    EXPECT_EQ(icon.size(), QSize(32, 32));
    // Equal cache keys mean the window uses this very icon, not another one that looks like it.
    EXPECT_EQ(harness.Dialog().windowIcon().cacheKey(), harness.Dialog().Icon().cacheKey());
}

}  // namespace
}  // namespace vorn::ui::test
