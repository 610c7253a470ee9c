// The dialog font: one installed family, found once, so that no text is drawn through a list of
// absent families that the font matching would walk each time.
#include "ui/DialogFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QString>
#include <QStringList>

namespace vorn::ui {
namespace {

constexpr qreal kDialogPointSize = 8;
constexpr const char* kPreferredFamilies[] = {
    "MS Sans Serif", "Microsoft Sans Serif",  "Liberation Sans",
    "Arimo",         "DejaVu Sans Condensed", "DejaVu Sans",
};

// One pass over the installed families: asking for each by name would have fontconfig resolve
// every absent one as an alias first.
QString InstalledFamily(const QFont& platformFont) {
    const QStringList installed = QFontDatabase::families();
    for (const char* family : kPreferredFamilies) {
        const QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive)) {
            return name;
        }
    }
    return platformFont.family();
}

qreal PointSizeOf(const QFont& font) {
    // A font given in pixels has no point size of its own until it is resolved.
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

}  // namespace

QFont DialogFont() {
    return DialogFontFor(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

QFont DialogFontFor(const QFont& platformFont) {
    static const QString family = InstalledFamily(platformFont);
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(std::max(kDialogPointSize, PointSizeOf(platformFont)));
    return font;
}

}  // namespace vorn::ui
