// The input guard: an application-wide event filter for the length of a handler.
#include "ui/InputGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace vorn::ui {
namespace {

// Swallows mouse, key, touch, tablet and drop events meant for one window while the guard object
// lives. The constructor hooks the application object, so eventFilter sees each event before its
// receiver does. Whatever IsInput or IsInWindow turns down passes through; the rest is dropped, a
// plain Escape press after calling the callback.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The window is held by reference and must outlive the guard.
InputGuard::InputGuard(QWidget& window, std::function<void()> onEscape)
    : m_window(window), m_onEscape(std::move(onEscape)) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputGuard::~InputGuard() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputGuard::IsInWindow(QObject* object) const {
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        return widget->window() == &m_window;
    }
    // Qt delivers native input to the QWindow before any widget, so that object has to match too.
    // windowHandle() may be null, hence the null test: two nulls must not count as a match.
    auto* window = qobject_cast<QWindow*>(object);
    return window != nullptr && window == m_window.windowHandle();
}

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!IsInput(event->type()) || !IsInWindow(watched)) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape with a modifier is dropped without the call; an empty callback is skipped because
        // calling it would throw.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_onEscape) {
            m_onEscape();
        }
    }
    return true;
}

}  // namespace vorn::ui
