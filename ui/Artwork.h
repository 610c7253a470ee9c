// The program's pictures: the icon, the banner and the side panel, drawn from their SVG sources.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace vorn::ui {

// Each picture's own size in pixels, for the dialog font the template was drawn for.
inline constexpr QSize kIconSize{32, 32};
inline constexpr QSize kBannerSize{253, 25};
inline constexpr QSize kPanelSize{74, 104};

// IDR_MAINFRAME, IDB_BANNER or IDB_PANEL at its own size; an empty size for any other id.
QSize PictureSize(int resourceId);

// The picture drawn from its SVG at `size` device-independent pixels, sharp on a screen of this
// device pixel ratio; a null pixmap for an id without a picture.
QPixmap PicturePixmap(int resourceId, QSize size, qreal devicePixelRatio);

// The window icon, rendered from the emblem at the sizes desktops ask for.
QIcon MainIcon();

}  // namespace vorn::ui
