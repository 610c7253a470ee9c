// The main dialog's controls against its template: kinds, ids, texts, names, places and pictures.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "tests/support/DialogHarness.h"
#include "ui/DialogUnits.h"

namespace vorn::ui::test {
namespace {

enum class Kind { Edit, Button, Label, Picture };

// The template as the operator's window must show it: x, y, w, h in dialog units.
struct Row {
    const char* identifier;
    int id;
    Kind kind;
    const char* text;
    int x, y, w, h;
    const char* accessibleName;  // nullptr: the text
};

const Row kTemplate[] = {
    {"IDC_ADDRESS", 1001, Kind::Edit, "", 73, 18, 25, 14, "Address"},
    {"IDC_WRITE_DATA1", 1002, Kind::Edit, "", 6, 36, 92, 14, "Write Data 1"},
    {"IDC_WRITE_DATA2", 1003, Kind::Edit, "", 6, 54, 92, 14, "Write Data 2"},
    {"IDC_ACK_COUNT", 1004, Kind::Edit, "01", 163, 54, 25, 14, "Bytes To Read w/ACK"},
    {"IDC_START", 1010, Kind::Button, "Start", 103, 0, 85, 14, nullptr},
    {"IDC_WRITE_ADDR", 1008, Kind::Button, "Write Addr Byte", 103, 18, 55, 14, nullptr},
    {"IDC_READ_ADDR", 1012, Kind::Button, "Read Addr Byte", 194, 18, 79, 14, nullptr},
    {"IDC_WRITE_BYTES1", 3, Kind::Button, "Write Byte(s)", 103, 36, 55, 14, nullptr},
    {"IDC_READ_NACK", 6, Kind::Button, "Read Byte w/NACK", 194, 36, 79, 14, nullptr},
    {"IDC_WRITE_BYTES2", 4, Kind::Button, "Write Byte(s)", 103, 54, 55, 14, nullptr},
    {"IDC_READ_ACK", 5, Kind::Button, "Read Byte(s) w/ACK", 194, 72, 79, 14, nullptr},
    {"IDC_STOP", 1011, Kind::Button, "Stop", 103, 89, 86, 14, nullptr},
    {"IDC_FIND_DEVICES", 1015, Kind::Button, "Find Device Address(es)", 6, 113, 92, 14, nullptr},
    {"IDC_RESET_BUS", 1016, Kind::Button, "Reset Bus", 103, 113, 116, 14, nullptr},
    {"IDC_EXIT", 1007, Kind::Button, "Exit", 223, 157, 50, 14, nullptr},
    {"IDC_NACK_DATA", 1006, Kind::Edit, "", 163, 36, 25, 15, "Byte Read w/NACK"},
    {"IDC_STATIC", -1, Kind::Label, "# Bytes To Read w/ACK", 194, 54, 79, 15, nullptr},
    {"IDC_ACK_DATA", 1005, Kind::Edit, "", 103, 72, 86, 13, "Bytes Read w/ACK"},
    {"IDC_STATIC", -1, Kind::Picture, "", 6, 157, 173, 19, nullptr},
    {"IDC_STATIC", -1, Kind::Label, "Status", 6, 128, 32, 8, nullptr},
    {"IDC_STATUS", 1009, Kind::Edit, "Welcome to VORN, COM Port Initialized", 6, 138, 213, 15,
     "Status"},
    {"IDC_STATIC", -1, Kind::Picture, "", 224, 89, 49, 64, nullptr},
};
constexpr int kBannerRow = 18;
constexpr int kPanelRow = 21;
constexpr int kTemplateWidth = 281;
constexpr int kTemplateHeight = 183;

// The controls in creation order: the children that carry a control id.
std::vector<QWidget*> Controls(QWidget& dialog) {
    std::vector<QWidget*> controls;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->property("controlId").isValid()) {
            controls.push_back(child);
        }
    }
    return controls;
}

Kind KindOf(QWidget* control) {
    if (qobject_cast<QLineEdit*>(control) != nullptr) {
        return Kind::Edit;
    }
    if (qobject_cast<QPushButton*>(control) != nullptr) {
        return Kind::Button;
    }
    auto* label = qobject_cast<QLabel*>(control);
    return label != nullptr && !label->pixmap().isNull() ? Kind::Picture : Kind::Label;
}

QString TextOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        return button->text();
    }
    return qobject_cast<QLabel*>(control)->text();
}

// Base units worked out here from the rule: the 52 letters' average width and the font height.
DialogBaseUnits ExpectedBase(const QFont& font) {
    const QFontMetrics metrics(font);
    const double letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {static_cast<int>(std::lround(letters / 52.0)), metrics.height()};
}

int X(int du, DialogBaseUnits b) {
    return static_cast<int>(std::lround(du * b.cx / 4.0));
}
int Y(int du, DialogBaseUnits b) {
    return static_cast<int>(std::lround(du * b.cy / 8.0));
}

TEST(Layout, ControlsFollowTheTemplateInOrder) {
    DialogHarness harness;
    const std::vector<QWidget*> controls = Controls(harness.Dialog());
    ASSERT_EQ(controls.size(), std::size(kTemplate));
    const DialogBaseUnits base = ExpectedBase(harness.Dialog().font());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Row& row = kTemplate[i];
        QWidget* control = controls[i];
        SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + row.identifier);
        EXPECT_EQ(control->objectName(), QString::fromLatin1(row.identifier));
        EXPECT_EQ(control->property("controlId").toInt(), row.id);
        ASSERT_EQ(KindOf(control), row.kind);
        if (row.kind != Kind::Picture) {
            EXPECT_EQ(TextOf(control), QString::fromUtf8(row.text));
            EXPECT_EQ(control->accessibleName(),
                      QString::fromUtf8(row.accessibleName ? row.accessibleName : row.text));
            EXPECT_EQ(control->geometry(),
                      QRect(X(row.x, base), Y(row.y, base), X(row.w, base), Y(row.h, base)));
        } else {
            EXPECT_EQ(control->pos(), QPoint(X(row.x, base), Y(row.y, base)));
        }
        EXPECT_TRUE(control->isEnabled());
    }
}

TEST(Layout, PicturesShowTheirBitmapsAtTheirOwnSize) {
    DialogHarness harness;
    const std::vector<QWidget*> controls = Controls(harness.Dialog());
    auto* banner = qobject_cast<QLabel*>(controls[kBannerRow]);
    auto* panel = qobject_cast<QLabel*>(controls[kPanelRow]);
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(banner->pixmap().size(), QSize(253, 25));
    EXPECT_EQ(panel->pixmap().size(), QSize(74, 104));
    // The banner sits in a sunken edge, the panel has none.
    EXPECT_EQ(banner->contentsRect().size(), QSize(253, 25));
    EXPECT_GT(banner->frameWidth(), 0);
    EXPECT_EQ(panel->size(), QSize(74, 104));
}

bool Near(QColor a, QColor b) {
    constexpr int kTolerance = 40;
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           kTolerance;
}

// Whether any pixel of the rows [top, bottom) is close to the colour.
bool RowsShow(const QImage& image, int top, int bottom, QColor colour) {
    for (int y = top; y < bottom; ++y) {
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
    const QImage panel = qobject_cast<QLabel*>(controls[kPanelRow])->pixmap().toImage();
    const QImage banner = qobject_cast<QLabel*>(controls[kBannerRow])->pixmap().toImage();
    const QColor navy(0x00, 0x00, 0x80);
    const QColor khaki(0xC0, 0xC0, 0x80);
    const QColor white(Qt::white);

    EXPECT_TRUE(Near(panel.pixelColor(0, 0), navy));
    EXPECT_TRUE(Near(panel.pixelColor(73, 103), navy));
    EXPECT_TRUE(RowsShow(panel, 0, 55, white)) << "VORN, 2-Wire, Utility in white";
    EXPECT_TRUE(RowsShow(panel, 55, 72, khaki)) << "REV. 1.0 in khaki";
    EXPECT_FALSE(RowsShow(panel, 0, 55, khaki));
    EXPECT_TRUE(RowsShow(panel, 75, 104, white)) << "ALL DATA / IN HEX in white";

    EXPECT_TRUE(Near(banner.pixelColor(252, 24), white)) << "a white ground";
    EXPECT_TRUE(Near(banner.pixelColor(120, 0), white));
    EXPECT_TRUE(RowsShow(banner, 0, 25, navy));

    const QPixmap icon = harness.Dialog().Icon().pixmap(QSize(32, 32));
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(harness.Dialog().windowIcon().cacheKey(), harness.Dialog().Icon().cacheKey());
}

TEST(Layout, DialogIsFixedInSizeAndHoldsEveryControlWithoutOverlap) {
    DialogHarness harness;
    CUtilityDlg& dlg = harness.Dialog();
    const DialogBaseUnits base = ExpectedBase(dlg.font());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("VORN"));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_EQ(dlg.size(), dlg.minimumSize());
    EXPECT_GE(dlg.width(), X(kTemplateWidth, base));
    EXPECT_GE(dlg.height(), Y(kTemplateHeight, base));
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    const std::vector<QWidget*> controls = Controls(dlg);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(dlg.rect().contains(controls[i]->geometry())) << kTemplate[i].identifier;
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << kTemplate[i].identifier << " overlaps " << kTemplate[j].identifier;
        }
    }
}

TEST(Layout, EveryTextFitsItsControlInTheDialogFont) {
    DialogHarness harness;
    const QFontMetrics metrics(harness.Dialog().font());
    for (QWidget* control : Controls(harness.Dialog())) {
        const Kind kind = KindOf(control);
        if (kind != Kind::Button && kind != Kind::Label) {
            continue;
        }
        const QString text = TextOf(control);
        EXPECT_LE(metrics.horizontalAdvance(text), control->width()) << text.toStdString();
        EXPECT_LE(metrics.height(), control->height()) << text.toStdString();
    }
}

TEST(DialogUnits, ConvertWithRoundingFromTheBaseUnits) {
    struct Case {
        DialogBaseUnits base;
        QRect du;
        QRect px;
    };
    const Case cases[] = {
        // x = du * cx / 4, y = du * cy / 8, halves rounded up.
        {{6, 13}, {73, 18, 25, 14}, {110, 29, 38, 23}},
        {{6, 13}, {0, 0, 281, 183}, {0, 0, 422, 297}},
        {{7, 13}, {103, 89, 86, 14}, {180, 145, 151, 23}},
        {{8, 16}, {4, 8, 1, 1}, {8, 16, 2, 2}},
        {{5, 11}, {1, 1, 3, 3}, {1, 1, 4, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogUnitsToPixels(c.du, c.base), c.px);
    }
}

TEST(DialogUnits, BaseUnitsComeFromTheLettersAndTheHeight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    const DialogBaseUnits base = BaseUnitsOf(font);
    EXPECT_EQ(base.cx, ExpectedBase(font).cx);
    EXPECT_EQ(base.cy, QFontMetrics(font).height());
    font.setPointSize(16);
    EXPECT_GT(BaseUnitsOf(font).cx, base.cx) << "a larger font must spread the layout";
}

}  // namespace
}  // namespace vorn::ui::test
