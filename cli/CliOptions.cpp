// Global options through getopt_long (stopping at the command), then the command's own words.
#include "cli/CliOptions.h"

#include <getopt.h>

#include <charconv>
#include <cstddef>
#include <string_view>

#include "adapter/CommandWindow.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

constexpr char kShortOptions[] = "+:hVvp:";  // stop at the command; report missing arguments
constexpr int kOptHelp = 'h';
constexpr int kOptVersion = 'V';
constexpr int kOptPort = 'p';
constexpr int kOptTrace = 'v';
constexpr int kOptJson = 256;  // long only
constexpr int kOptWait = 257;  // long only
constexpr int kOptWindow = 258;  // long only
constexpr int kMissingArgument = ':';
constexpr int kUnknownOption = '?';
constexpr int kEndOfOptions = -1;
constexpr int kRestartScan = 0;  // optind = 0 makes glibc start a fresh scan

const option kLongOptions[] = {
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {"port", required_argument, nullptr, kOptPort},
    {"trace", no_argument, nullptr, kOptTrace},
    {"json", no_argument, nullptr, kOptJson},
    {"wait", required_argument, nullptr, kOptWait},
    {"window", required_argument, nullptr, kOptWindow},
    {nullptr, 0, nullptr, 0},
};

bool IsHelpWord(std::string_view word) {
    return word == "--help" || word == "-h";
}

// getopt_long needs a mutable argv; these copies live as long as the parse.
struct ArgvCopy {
    explicit ArgvCopy(std::span<const std::string> args) {
        words.emplace_back("vorn-cli");
        words.insert(words.end(), args.begin(), args.end());
        for (auto& word : words) {
            pointers.push_back(word.data());
        }
        pointers.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(words.size()); }
    std::vector<std::string> words;
    std::vector<char*> pointers;
};

// A long option is named by its word. A short one by its letter: inside a cluster such as
// "-xh", optind still points at the cluster's own word, not one past it.
std::string UnknownOptionText(const ArgvCopy& argv, int next, int letter) {
    const std::string& word = argv.words[static_cast<std::size_t>(next - 1)];
    if (letter == 0 || word.starts_with("--")) {
        return word;
    }
    return std::string("-") + static_cast<char>(letter);
}

// "-p needs a port name ...", naming the option as it was given (-p, --port).
UsageError MissingPortName(std::string_view given) {
    return UsageError(std::string(given) + " needs a port name (COM1..COM4 or a device path)");
}

void SetPort(Invocation& invocation, std::string_view given, const std::string& name) {
    if (name.empty()) {
        throw MissingPortName(given);
    }
    // The last one winning would send to a port the user may not have meant.
    if (invocation.port) {
        throw UsageError("--port given twice ('" + *invocation.port + "' and '" + name +
                         "'): only one port is tried");
    }
    invocation.port = name;
}

// A day is longer than any script waits for a board; a longer wait is a slip of the finger.
constexpr double kWaitMaxSeconds = 86400;
constexpr std::string_view kWaitOption = "--wait";

UsageError BadWait(std::string_view text) {
    return UsageError(std::string(kWaitOption) + " needs a number of seconds, 0 to 86400" +
                      (text.empty() ? std::string() : ", not '" + std::string(text) + "'"));
}

void SetWait(Invocation& invocation, std::string_view text) {
    double seconds = -1;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(seconds >= 0 && seconds <= kWaitMaxSeconds)) {
        throw BadWait(text);
    }
    invocation.wait =
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

constexpr std::string_view kWindowOption = "--window";

void SetWindow(Invocation& invocation, std::string_view text) {
    invocation.window = ParseWindow(text);
    if (!invocation.window) {
        throw UsageError(BadWindowMessage(kWindowOption, text));
    }
}

void ParseGlobalOptions(ArgvCopy& argv, Invocation& invocation) {
    optind = kRestartScan;
    opterr = 0;
    for (;;) {
        int longIndex = 0;
        int opt = getopt_long(argv.Count(), argv.pointers.data(), kShortOptions, kLongOptions,
                              &longIndex);
        if (opt == kEndOfOptions) {
            return;
        }
        switch (opt) {
            case kOptHelp:
                invocation.help = true;
                break;
            case kOptVersion:
                invocation.version = true;
                break;
            case kOptPort: {
                // The name is a word of its own ("-p NAME") or the end of the option's word.
                const auto last = static_cast<std::size_t>(optind - 1);
                const bool ownWord = argv.pointers[last] == optarg;
                const std::string& word = argv.words[ownWord ? last - 1 : last];
                SetPort(invocation, word.starts_with("--") ? "--port" : "-p", optarg);
                break;
            }
            case kOptTrace:
                invocation.trace = true;
                break;
            case kOptJson:
                invocation.json = true;
                break;
            case kOptWait:
                SetWait(invocation, optarg);
                break;
            case kOptWindow:
                SetWindow(invocation, optarg);
                break;
            case kMissingArgument:
                if (optopt == kOptWait) {
                    throw BadWait("");
                }
                if (optopt == kOptWindow) {
                    SetWindow(invocation, "");
                }
                throw MissingPortName(UnknownOptionText(argv, optind, optopt));
            case kUnknownOption:
            default:
                throw UsageError("unknown option '" + UnknownOptionText(argv, optind, optopt) +
                                 "'");
        }
    }
}

constexpr std::string_view kPortOption = "--port";
constexpr std::string_view kPortShort = "-p";
constexpr std::string_view kEndOfWords = "--";

// A port name as getopt takes it before the command: a real argument ends at its first zero byte.
std::string PortArgument(std::string_view word) {
    return std::string(word.substr(0, word.find('\0')));
}

// The global options among a command's words, where most tools take them too (get ... --port X):
// --port NAME, --port=NAME, -p NAME, -pNAME, --wait SECONDS, --wait=SECONDS, --window N,
// --window=N, --trace, --json,
// -V and --version. "--" ends them.
// What is left are the command's own words.
std::vector<std::string> TakeGlobalOptions(std::span<const std::string> words,
                                           Invocation& invocation) {
    std::vector<std::string> own;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == kEndOfWords) {
            own.insert(own.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
            break;
        }
        if (word == kPortOption || word == kPortShort) {
            if (i + 1 == words.size()) {
                throw MissingPortName(word);
            }
            SetPort(invocation, word, PortArgument(words[++i]));
        } else if (word.starts_with(std::string(kPortOption) + "=")) {
            SetPort(invocation, kPortOption,
                    PortArgument(std::string_view(word).substr(kPortOption.size() + 1)));
        } else if (word.starts_with(kPortShort) && word.size() > kPortShort.size()) {
            SetPort(invocation, kPortShort,
                    PortArgument(std::string_view(word).substr(kPortShort.size())));
        } else if (word == kWaitOption) {
            if (i + 1 == words.size()) {
                throw BadWait("");
            }
            SetWait(invocation, words[++i]);
        } else if (word.starts_with(std::string(kWaitOption) + "=")) {
            SetWait(invocation, std::string_view(word).substr(kWaitOption.size() + 1));
        } else if (word == kWindowOption) {
            SetWindow(invocation, i + 1 == words.size() ? std::string_view() : words[++i]);
        } else if (word.starts_with(std::string(kWindowOption) + "=")) {
            SetWindow(invocation, std::string_view(word).substr(kWindowOption.size() + 1));
        } else if (word == "--trace") {
            invocation.trace = true;
        } else if (word == "--json") {
            invocation.json = true;
        } else if (word == "-V" || word == "--version") {
            invocation.version = true;
        } else {
            own.push_back(word);
        }
    }
    return own;
}

// "ports, scan, ...", for messages.
std::string CommandList() {
    std::string list;
    for (const CommandEntry* entry : CommandTable()) {
        list += (list.empty() ? "" : ", ") + std::string(entry->name);
    }
    return list;
}

}  // namespace

Invocation ParseCommandLine(std::span<const std::string> args) {
    Invocation invocation;
    ArgvCopy argv(args);
    ParseGlobalOptions(argv, invocation);
    if (invocation.help || invocation.version) {
        return invocation;
    }

    // getopt leaves optind between 1 and the number of words.
    std::span<const std::string> rest =
        std::span(argv.words).subspan(static_cast<std::size_t>(optind));
    if (rest.empty()) {
        throw UsageError("no command given (" + CommandList() + ")");
    }
    const std::string& command = rest.front();
    const CommandEntry* entry = FindCommand(command);
    const std::vector<std::string> words = TakeGlobalOptions(rest.subspan(1), invocation);
    if (invocation.version) {
        return invocation;  // as the Linux I2C tools take -V, wherever it stands
    }
    if (!words.empty() && IsHelpWord(words.front())) {
        invocation.help = true;
        invocation.helpCommand = entry;  // an unknown command's help is the whole text
        return invocation;
    }
    if (entry == nullptr) {
        throw UsageError("unknown command '" + command + "' (" + CommandList() + ")");
    }
    if (const WindowSetting& fromEnvironment = WindowFromEnvironment();
        !invocation.window && fromEnvironment.badValue) {
        throw UsageError(BadWindowMessage(kWindowVariable, *fromEnvironment.badValue));
    }
    ParsedCommand parsed = entry->parse(words);
    invocation.request = std::move(parsed.request);
    invocation.assumeYes = parsed.assumeYes;
    return invocation;
}

const CommandEntry* CommandNamedIn(std::span<const std::string> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == kPortOption || word == kPortShort || word == kWaitOption ||
            word == kWindowOption) {
            ++i;  // its value
        } else if (word == kEndOfWords || !word.starts_with("-")) {
            return FindCommand(word == kEndOfWords && i + 1 < args.size() ? args[i + 1] : word);
        }
    }
    return nullptr;
}

bool AsksForJson(std::span<const std::string> args) {
    for (const std::string& word : args) {
        if (word == kEndOfWords) {
            return false;
        }
        if (word == "--json") {
            return true;
        }
    }
    return false;
}

}  // namespace vorn::cli
