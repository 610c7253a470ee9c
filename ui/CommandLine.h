// The dialog's command line: which port to identify the adapter on, or help and version.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vorn::ui {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::optional<QString> port;  // --port NAME: only this device; none: COM1..COM4
    QString error;                // what was wrong, for Action::Error
};

// The arguments after the program's name, with the toolkit's own options already taken out.
CommandLine ParseCommandLine(const QStringList& arguments);

// The arguments with the toolkit's own options (-platform NAME, -style=NAME, -reverse, ...) left
// out, as QApplication would take them: the line is judged before the toolkit starts, so that a
// bad word is refused without a display.
QStringList WithoutToolkitOptions(const QStringList& arguments);

QString HelpText();
QString VersionText();

}  // namespace vorn::ui
