// The font every dialog is laid out in: the nearest installed match for MS Sans Serif, 8 pt or the
// desktop's size where that is larger.
#pragma once

#include <QFont>

namespace vorn::ui {

// The dialog font on this desktop: DialogFontFor the platform's general font.
QFont DialogFont();

// The first installed of the families with metrics close to MS Sans Serif, then of common sans
// fonts (the platform font's family where none is), looked up once per process; at 8 points, or
// at the platform font's size where that is larger, so that a desktop set to large text enlarges
// the dialog with its boxes and menus.
QFont DialogFontFor(const QFont& platformFont);

}  // namespace vorn::ui
