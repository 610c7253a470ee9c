// Dialog unit conversion.
#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace vorn::ui {
namespace {

// Converts dialog units to pixels and scales pictures along with them. A font is measured into a
// pair of base units, its average letter width and its height, and the other conversions take that
// pair. They share one rounding helper, so equal inputs land on the same pixel everywhere.
constexpr char kAverageLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Less the terminating zero: 52 letters.
constexpr int kLetterCount = sizeof kAverageLetters - 1;
constexpr int kHorizontalDivisor = 4;
constexpr int kVerticalDivisor = 8;

// a * b / c rounded half away from zero, for non-negative b and positive c.
int ScaleRounded(int a, int b, int c) {
    // Widened first, so that multiplying two large ints cannot overflow.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // Adding half rounds: 25 units at a base width of 7 give (175 + 2) / 4 = 44. A negative
    // product is mirrored, as division truncates towards zero.
    return static_cast<int>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int lettersWidth = metrics.horizontalAdvance(QString::fromLatin1(kAverageLetters));
    return {ScaleRounded(lettersWidth, 1, kLetterCount), metrics.height()};
}

int HorizontalPixels(int dialogUnits, DialogBaseUnits base) {
    return ScaleRounded(dialogUnits, base.cx, kHorizontalDivisor);
}

int VerticalPixels(int dialogUnits, DialogBaseUnits base) {
    return ScaleRounded(dialogUnits, base.cy, kVerticalDivisor);
}

QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits base) {
    // Width is converted by itself, not from the edges, so equal widths stay equal at any
    // position.
    return {HorizontalPixels(dialogUnits.x(), base), VerticalPixels(dialogUnits.y(), base),
            HorizontalPixels(dialogUnits.width(), base),
            VerticalPixels(dialogUnits.height(), base)};
}

QSize ScaledWithBase(QSize atTemplateBase, DialogBaseUnits base) {
    return {ScaleRounded(atTemplateBase.width(), base.cx, kTemplateBase.cx),
            ScaleRounded(atTemplateBase.height(), base.cy, kTemplateBase.cy)};
}

QSize DialogUnitsToPixels(const QSize& dialogUnits, DialogBaseUnits base) {
    return {HorizontalPixels(dialogUnits.width(), base),
            VerticalPixels(dialogUnits.height(), base)};
}

}  // namespace vorn::ui
