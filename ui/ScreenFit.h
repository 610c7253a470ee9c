// The dialog on a screen too small for it: a smaller font, and with it smaller dialog units, down
// to a readable minimum; a page that scrolls only where even that does not fit; and a place
// wholly on the screen.
#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace vorn::ui {

// Below this the dialog's texts are no longer read comfortably on any screen.
inline constexpr qreal kMinimumPointSize = 6;

// `font` itself when `units` (a template's size in dialog units) fits into `room` pixels with it;
// otherwise the largest size of its family, in steps of half a point, that fits, and never one
// under kMinimumPointSize (that one when none fits).
QFont FontToFit(const QFont& font, QSize units, QSize room);

// What a window manager's frame takes around the client area, before the window is shown and
// the real frame is known: a title bar of two lines of the font and a border on each side.
QMargins EstimatedFrame(const QFont& font);

// The client area that a frame of `frame` leaves on `available`.
QSize ClientRoom(const QRect& available, const QMargins& frame);

// `frame` moved (never resized) to lie wholly inside `available`; where it is larger, its
// top-left corner is kept on the screen, so that the caption can still be reached.
QRect PlacedWithin(const QRect& frame, const QRect& available);

}  // namespace vorn::ui
