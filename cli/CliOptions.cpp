// Global options through getopt_long (stopping at the command), then the command's own words.
#include "cli/CliOptions.h"

#include <getopt.h>

#include <cstddef>

#include <string_view>

#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

constexpr char kShortOptions[] = "+:hVvp:";  // stop at the command; report missing arguments
constexpr int kOptHelp = 'h';
constexpr int kOptVersion = 'V';
constexpr int kOptPort = 'p';
constexpr int kOptTrace = 'v';
constexpr int kOptJson = 256;  // long only
constexpr int kMissingArgument = ':';
constexpr int kUnknownOption = '?';
constexpr int kEndOfOptions = -1;
constexpr int kRestartScan = 0;  // optind = 0 makes glibc start a fresh scan

const option kLongOptions[] = {
    {"help", no_argument, nullptr, kOptHelp},       {"version", no_argument, nullptr, kOptVersion},
    {"port", required_argument, nullptr, kOptPort}, {"trace", no_argument, nullptr, kOptTrace},
    {"json", no_argument, nullptr, kOptJson},       {nullptr, 0, nullptr, 0},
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
            case kOptPort:
                if (*optarg == '\0') {
                    throw UsageError("--port needs a port name (COM1..COM4 or a device path)");
                }
                // The last one winning would send to a port the user may not have meant.
                if (invocation.port) {
                    throw UsageError("--port given twice ('" + *invocation.port + "' and '" +
                                     optarg + "'): only one port is tried");
                }
                invocation.port = optarg;
                break;
            case kOptTrace:
                invocation.trace = true;
                break;
            case kOptJson:
                invocation.json = true;
                break;
            case kMissingArgument:
                throw UsageError("--port needs a port name (COM1..COM4 or a device path)");
            case kUnknownOption:
            default:
                throw UsageError("unknown option '" + UnknownOptionText(argv, optind, optopt) +
                                 "'");
        }
    }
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
    std::span<const std::string> words = rest.subspan(1);
    if (!words.empty() && IsHelpWord(words.front())) {
        invocation.help = true;
        invocation.helpCommand = entry;  // an unknown command's help is the whole text
        return invocation;
    }
    if (entry == nullptr) {
        throw UsageError("unknown command '" + command + "' (" + CommandList() + ")");
    }
    ParsedCommand parsed = entry->parse(words);
    invocation.request = std::move(parsed.request);
    invocation.assumeYes = parsed.assumeYes;
    return invocation;
}

}  // namespace vorn::cli
