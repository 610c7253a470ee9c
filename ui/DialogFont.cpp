// The dialog font: families with metrics close to MS Sans Serif first, then common sans fonts.
#include "ui/DialogFont.h"

#include <QStringList>

namespace vorn::ui {
namespace {

constexpr int kDialogPointSize = 8;

}  // namespace

QFont DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kDialogPointSize);
    return font;
}

}  // namespace vorn::ui
