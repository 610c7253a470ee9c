// The auto-repeat filter: an application-wide event filter for the window's whole life.
#include "ui/KeyRepeatFilter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace vorn::ui {
namespace {

bool IsKeyEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

}  // namespace

KeyRepeatFilter::KeyRepeatFilter(QWidget& window) : QObject(&window), m_window(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyRepeatFilter::Concerns(QObject* watched) const {
    const QWidget* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        return false;
    }
    // The window itself, or a window it owns, however deep (a box over the About box).
    for (const QWidget* window = widget->window(); window != nullptr;
         window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
        if (window == &m_window) {
            return true;
        }
    }
    return false;
}

bool KeyRepeatFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!IsKeyEvent(event->type())) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat() || !Concerns(watched)) {
        return false;
    }
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        case Qt::Key_Space:
            // In a field a held Space types on, as any other character does.
            return qobject_cast<QAbstractButton*>(watched) != nullptr;
        default:
            return false;
    }
}

}  // namespace vorn::ui
