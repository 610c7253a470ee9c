// Fitting the dialog to the screen's available area.
#include "ui/ScreenFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

#include "ui/DialogUnits.h"

namespace vorn::ui {
namespace {

constexpr qreal kPointStep = 0.5;
constexpr int kTitleLines = 2;
constexpr int kBorderPixels = 6;

bool Fits(const QFont& font, QSize units, QSize room) {
    const QSize pixels = DialogUnitsToPixels(units, BaseUnitsOf(font));
    return pixels.width() <= room.width() && pixels.height() <= room.height();
}

// A font sized in pixels reports -1 here; its resolved size gives FontToFit a real number to step
// down from.
qreal PointSizeOf(const QFont& font) {
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

}  // namespace

QFont FontToFit(const QFont& font, QSize units, QSize room) {
    if (Fits(font, units, room)) {
        return font;
    }
    QFont smaller = font;
    // From 8 points this tries 7.5, 7 and 6.5; 6 is left to the fallback below, which is returned
    // unchecked.
    for (qreal size = PointSizeOf(font) - kPointStep; size > kMinimumPointSize;
         size -= kPointStep) {
        smaller.setPointSizeF(size);
        if (Fits(smaller, units, room)) {
            return smaller;
        }
    }
    // The lesser of the two, so a font already under the minimum is not enlarged.
    smaller.setPointSizeF(std::min(kMinimumPointSize, PointSizeOf(font)));
    return smaller;
}

QMargins EstimatedFrame(const QFont& font) {
    const int title = kTitleLines * QFontMetrics(font).height();
    return {kBorderPixels, title + kBorderPixels, kBorderPixels, kBorderPixels};
}

QSize ClientRoom(const QRect& available, const QMargins& frame) {
    // Margins larger than the screen would leave a negative size; it becomes 0.
    return available.marginsRemoved(frame).size().expandedTo(QSize(0, 0));
}

QRect PlacedWithin(const QRect& frame, const QRect& available) {
    QRect placed = frame;
    // right() is left + width - 1, hence the + 1: on 0 to 1023, a frame 300 wide at 900 moves to
    // 724. The outer max is applied last, so a frame too wide keeps its left edge.
    placed.moveLeft(
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
    placed.moveTop(
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    return placed;
}

}  // namespace vorn::ui
