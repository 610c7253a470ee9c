// The program's pictures: the icon, the banner and the side panel, drawn from their SVG sources.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace vorn::ui {

inline constexpr QSize kIconSize{32, 32};
inline constexpr QSize kBannerSize{253, 25};
inline constexpr QSize kPanelSize{74, 104};

// IDR_MAINFRAME, IDB_BANNER or IDB_PANEL at its own size; a null pixmap for any other id.
QPixmap PicturePixmap(int resourceId);
QSize PictureSize(int resourceId);

// The window icon, rendered from the emblem at the sizes desktops ask for.
QIcon MainIcon();

}  // namespace vorn::ui
