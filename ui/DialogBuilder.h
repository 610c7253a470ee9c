// Creates a dialog's controls from its template and sizes the dialog to hold them.
#pragma once

#include <QDialog>
#include <QSize>
#include <QWidget>
#include <vector>

#include "ui/DialogTemplate.h"
#include "ui/DialogUnits.h"

namespace vorn::ui {

struct BuiltDialog {
    std::vector<QWidget*> controls;  // in template order
    QSize clientSize;
};

// The dialog's font must be set before; it gives the base units. Pictures show at their own size.
BuiltDialog BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate);

// A control's place in pixels, from its template row and the base units.
QRect ControlGeometry(const ControlTemplate& control, DialogBaseUnits base);

}  // namespace vorn::ui
