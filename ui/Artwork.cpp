// Renders the SVG artwork compiled into the program.
#include "ui/Artwork.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include "ui/ResourceIds.h"

// The resources live in this static library; the linker keeps them only when asked for by name.
static void InitArtworkResources() {
    Q_INIT_RESOURCE(vorn);
}

namespace vorn::ui {
namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64};

QString SourceOf(int resourceId) {
    switch (resourceId) {
        case IDR_MAINFRAME:
            return QStringLiteral(":/vorn/vorn.svg");
        case IDB_BANNER:
            return QStringLiteral(":/vorn/banner.svg");
        case IDB_PANEL:
            return QStringLiteral(":/vorn/panel.svg");
        default:
            return {};
    }
}

QPixmap Render(const QString& source, QSize size, qreal devicePixelRatio = 1) {
    InitArtworkResources();
    QSvgRenderer renderer(source);
    if (!renderer.isValid() || size.isEmpty()) {
        return {};
    }
    // Drawn at the screen's own pixels, not enlarged from a smaller picture.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

}  // namespace

QSize PictureSize(int resourceId) {
    switch (resourceId) {
        case IDR_MAINFRAME:
            return kIconSize;
        case IDB_BANNER:
            return kBannerSize;
        case IDB_PANEL:
            return kPanelSize;
        default:
            return {};
    }
}

QPixmap PicturePixmap(int resourceId, QSize size, qreal devicePixelRatio) {
    const QString source = SourceOf(resourceId);
    return source.isEmpty() ? QPixmap() : Render(source, size, devicePixelRatio);
}

QIcon MainIcon() {
    QIcon icon;
    for (const int side : kIconSizes) {
        icon.addPixmap(Render(SourceOf(IDR_MAINFRAME), QSize(side, side)));
    }
    return icon;
}

}  // namespace vorn::ui
