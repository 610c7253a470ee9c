// The font every dialog is laid out in: the nearest installed match for MS Sans Serif 8 pt.
#pragma once

#include <QFont>

namespace vorn::ui {

QFont DialogFont();

}  // namespace vorn::ui
