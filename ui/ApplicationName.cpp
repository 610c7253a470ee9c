// The application name from the executable the process runs.
#include "ui/ApplicationName.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vorn::ui {

QString ApplicationName() {
    const QString path = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(path).completeBaseName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

}  // namespace vorn::ui
