// The environment's test and screenshot hooks.
#include "ui/ProgramHooks.h"

#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "ui/UtilityDlg.h"

namespace vorn::ui {
namespace {

// Turns environment variables into switches, then wires them to the dialog. FromEnvironment only
// reads; Attach installs the message sink and the signal connections, so it has to run before the
// dialog first emits Shown for the hooks to see it.
constexpr char kTraceVariable[] = "VORN_UI_TRACE";
constexpr char kQuitOnShowVariable[] = "VORN_UI_QUIT_ON_SHOW";
constexpr char kGrabVariable[] = "VORN_UI_GRAB";

void Trace(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

ProgramHooks ProgramHooks::FromEnvironment() {
    ProgramHooks hooks;
    // An unset or non-numeric value reads as 0, so "yes" leaves the switch off.
    hooks.trace = qEnvironmentVariableIntValue(kTraceVariable) != 0;
    hooks.quitOnShow = qEnvironmentVariableIntValue(kQuitOnShowVariable) != 0;
    hooks.grabPath = qEnvironmentVariable(kGrabVariable);
    return hooks;
}

void ProgramHooks::Attach(CUtilityDlg& dlg) const {
    if (trace) {
        dlg.SetMessageSink([](QMessageBox& box) {
            Trace(QStringLiteral("box\t%1\t%2").arg(box.windowTitle(), box.text()));
            // Shown for real, then dismissed as soon as its own modal loop runs.
            QTimer::singleShot(0, &box, &QMessageBox::accept);
            // exec() blocks until the box closes, so the timer has to be set before it.
            box.exec();
        });
        QObject::connect(&dlg, &CUtilityDlg::Shown, &dlg, [] { Trace(QStringLiteral("shown")); });
        QObject::connect(&dlg, &CUtilityDlg::BroughtToFront, &dlg,
                         [] { Trace(QStringLiteral("raised")); });
    }
    if (!grabPath.isEmpty()) {
        // The lambda takes its own copy of the path, so it doesn't depend on this object still
        // existing when Shown comes.
        const QString path = grabPath;
        QObject::connect(&dlg, &CUtilityDlg::Shown, &dlg, [&dlg, path] {
            // The zero timer lets the Shown handlers return to the event loop before the picture
            // is taken.
            QTimer::singleShot(0, &dlg, [&dlg, path] {
                dlg.grab().save(path, "PNG");
                dlg.OnCancel();
            });
        });
    } else if (quitOnShow) {
        QObject::connect(&dlg, &CUtilityDlg::Shown, &dlg,
                         [&dlg] { QTimer::singleShot(0, &dlg, [&dlg] { dlg.OnCancel(); }); });
    }
}

}  // namespace vorn::ui
