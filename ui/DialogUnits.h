// Dialog units to pixels, from the dialog font, the way dialog templates are laid out.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace vorn::ui {

// Horizontal: the average width of the 52 letters A-Z a-z; vertical: the font's height.
struct DialogBaseUnits {
    int cx = 0;
    int cy = 0;
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// The base units of the font the templates and their pictures were drawn for (MS Sans Serif 8 pt
// on a 96 dpi screen): a picture that fits its place there is scaled by base / kTemplateBase.
inline constexpr DialogBaseUnits kTemplateBase{6, 13};
QSize ScaledWithBase(QSize atTemplateBase, DialogBaseUnits base);

// x px = x du * cx / 4 and y px = y du * cy / 8, rounded to the nearest pixel.
int HorizontalPixels(int dialogUnits, DialogBaseUnits base);
int VerticalPixels(int dialogUnits, DialogBaseUnits base);
QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits base);
QSize DialogUnitsToPixels(const QSize& dialogUnits, DialogBaseUnits base);

}  // namespace vorn::ui
