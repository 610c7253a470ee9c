// The application's name: the base name of the running executable, as message boxes show it.
#pragma once

#include <QString>

namespace vorn::ui {

// Without directory and without its last extension; follows a renamed file.
QString ApplicationName();

}  // namespace vorn::ui
