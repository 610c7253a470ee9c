// Notes which modal window comes up while a call runs, and dismisses it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace vorn::ui::test {

struct ModalSeen {
    QString caption;
    const char* className;
};

// Runs the call; the first modal window it brings up is recorded and ended with `end`.
inline std::optional<ModalSeen> ModalDuring(
    const std::function<void()>& call,
    const std::function<void(QDialog&)>& end = [](QDialog& dialog) { dialog.reject(); }) {
    std::optional<ModalSeen> seen;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && !seen) {
            seen = ModalSeen{dialog->windowTitle(), dialog->metaObject()->className()};
            end(*dialog);
        }
    });
    probe.start();
    call();
    probe.stop();
    return seen;
}

}  // namespace vorn::ui::test
