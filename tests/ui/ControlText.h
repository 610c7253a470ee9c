// The text a control of the built dialog shows, whatever its kind.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace vorn::ui::test {

inline QString TextOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        return button->text();
    }
    return qobject_cast<QLabel*>(control)->text();
}

}  // namespace vorn::ui::test
