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
    if (!IsOneKeystrokeKey(key->key(), watched) || !Concerns(watched)) {
        return false;
    }
    if (key->isAutoRepeat()) {
        return true;
    }
    // X stamps both halves of an auto-repeat with one time, and Qt marks them only when the
    // press is already queued as it takes the release; when it is not (a busy machine), the
    // pair comes unmarked. No hand lets a key up and presses it again within one millisecond.
    // A time of 0 is an event made without one, which shows nothing.
    if (event->type() == QEvent::KeyRelease) {
        m_releasedAt[key->key()] = key->timestamp();
        return false;
    }
    const auto released = m_releasedAt.find(key->key());
    return released != m_releasedAt.end() && released->second != 0 &&
           released->second == key->timestamp();
}

bool KeyRepeatFilter::IsOneKeystrokeKey(int key, QObject* watched) {
    switch (key) {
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
