// Parsing the dialog's few options, in the forms vorn-cli takes them.
#include "ui/CommandLine.h"

#include <algorithm>
#include <array>
#include <span>

namespace vorn::ui {
namespace {

// Turns the dialog's argument list into one action with an optional port, and holds the help and
// version texts. The parser goes over the list twice: first for help or version, then word by word
// for the port, stopping at the first word it cannot take. Errors come back as a value with their
// text; nothing here prints or exits.
constexpr char kPortNeeded[] = "--port needs a port name (COM1..COM4 or a device path)";

// The options QGuiApplication and QApplication take out of the line (with one dash or two),
// those with a value first.
constexpr std::array<const char*, 15> kToolkitOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "style", "stylesheet",
    "session", "display", "name"};
constexpr std::array<const char*, 6> kToolkitFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "testability", "sync"};

bool IsOneOf(const QString& name, std::span<const char* const> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* known) { return name == QLatin1String(known); });
}

CommandLine Error(const QString& text) {
    return {CommandLine::Action::Error, std::nullopt, text};
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    // Help and version win wherever they stand, so that they need neither a display nor a
    // correct rest of the line.
    for (const QString& word : arguments) {
        // An option's value is looked at too, so "--port --help" gives help and not a port of that
        // name.
        if (word == u"-h" || word == u"--help") {
            return {CommandLine::Action::Help, std::nullopt, {}};
        }
        if (word == u"-V" || word == u"--version") {
            return {CommandLine::Action::Version, std::nullopt, {}};
        }
    }
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        QString port;
        if (word == u"-p" || word == u"--port") {
            // Steps on to the value, which the loop's own increment then passes; after a last word
            // the index equals size() and nothing is read.
            if (++i == arguments.size()) {
                return Error(QString::fromUtf8(kPortNeeded));
            }
            port = arguments[i];
        } else if (word.startsWith(u"--port=")) {
            // 7 is the length of "--port=": "--port=COM2" leaves COM2, and "--port=" leaves an
            // empty name that is refused below.
            port = word.mid(7);
        } else {
            return Error(QStringLiteral("unexpected '%1'").arg(word));
        }
        if (port.isEmpty()) {
            return Error(QString::fromUtf8(kPortNeeded));
        }
        // A later port replaces an earlier one.
        line.port = port;
    }
    return line;
}

QStringList WithoutToolkitOptions(const QStringList& arguments) {
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (!word.startsWith(u'-') || word == u"-" || word == u"--") {
            ours << word;
            continue;
        }
        const QString bare = word.mid(word.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = bare.indexOf(u'=');
        const QString name = equals < 0 ? bare : bare.left(equals);
        if (IsOneOf(name, kToolkitOptionsWithValue)) {
            // -style=NAME carries its value, -style NAME takes the next word; with none left
            // the word is ours, and wrong.
            if (equals < 0) {
                if (i + 1 == arguments.size()) {
                    ours << word;
                }
                ++i;
            }
        } else if (equals >= 0 || !IsOneOf(name, kToolkitFlags)) {
            ours << word;
        }
    }
    return ours;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: vorn [--port NAME]\n"
        "       vorn --help | --version\n"
        "\n"
        "The operator dialog of the VORN 2-Wire (I2C-style) bus utility. Before the\n"
        "dialog shows, COM1 to COM4 are searched in this order for the adapter board;\n"
        "with --port, only that port is tried.\n"
        "\n"
        "Options:\n"
        "  -p, --port NAME   COM1..COM4, or a device path such as /dev/ttyUSB0\n"
        "  -h, --help        show this text\n"
        "  -V, --version     show the version\n");
}

QString VersionText() {
    return QStringLiteral("vorn " VORN_VERSION "\n");
}

}  // namespace vorn::ui
