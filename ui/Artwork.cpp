// Renders the SVG artwork compiled into the program: each picture once for each size and device
// pixel ratio it is shown at, the icon only at the sizes the desktop asks for.
#include "ui/Artwork.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QString>
#include <QSvgRenderer>

#include "ui/ResourceIds.h"

// The resources live in this static library; the linker keeps them only when asked for by name.
static void InitArtworkResources() {
    Q_INIT_RESOURCE(vorn);
}

namespace vorn::ui {
namespace {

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

// Drawn at the screen's own pixels, not enlarged from a smaller picture; kept in the pixmap
// cache, so that a second dialog, the About box or a repaint draws nothing again.
QPixmap Render(const QString& source, QSize size, qreal devicePixelRatio) {
    if (size.isEmpty()) {
        return {};
    }
    const QString key = QStringLiteral("vorn-art:%1:%2x%3@%4")
                            .arg(source)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    InitArtworkResources();
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        return {};
    }
    pixmap = QPixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// The emblem as an icon that is drawn only when a size of it is asked for: a window manager
// wants one or two, the offscreen platform none.
class EmblemIconEngine final : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return Render(SourceOf(IDR_MAINFRAME), size, 1);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        // size is in device pixels already; the picture is drawn at them and labelled so.
        QPixmap drawn = Render(SourceOf(IDR_MAINFRAME), size / scale, scale);
        return drawn;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }
    QIconEngine* clone() const override { return new EmblemIconEngine; }
    QString key() const override { return QStringLiteral("vorn-emblem"); }
};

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
    return QIcon(new EmblemIconEngine);
}

}  // namespace vorn::ui
