// The About box: the icon, the version line, the legal notice and OK.
#pragma once

#include <QDialog>

namespace vorn::ui {

class CAboutBox : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutBox(QWidget* parent = nullptr);
    ~CAboutBox() override;

    // Runs the box until OK, Enter, Escape or its close box ends it.
    int DoModal() { return exec(); }
};

}  // namespace vorn::ui
