// The warning, what the command will do, and the answer read from standard input.
#include "cli/Confirmation.h"

#include <string>

#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

constexpr char kWarning[] =
    "WARNING! This program can confuse your 2-Wire bus, cause data loss and worse!\n";

// True for yes; an empty or other answer takes the default, end of input is no.
bool Ask(const Console& console, std::ostream& err, const std::string& plan, bool defaultYes) {
    err << kWarning << plan << "\nContinue? " << (defaultYes ? "[Y/n] " : "[y/N] ");
    err.flush();
    std::string answer;
    if (!std::getline(console.in, answer)) {
        err << '\n';
        return false;
    }
    if (answer.empty()) {
        return defaultYes;
    }
    switch (answer.front()) {
        case 'y':
        case 'Y':
            return true;
        case 'n':
        case 'N':
            return false;
        default:
            return defaultYes;
    }
}

}  // namespace

std::optional<int> ConfirmBusAccess(const Invocation& invocation, const Console& console,
                                    std::ostream& err) {
    if (invocation.assumeYes) {
        return std::nullopt;
    }
    const std::optional<Question> question = QuestionFor(invocation.request);
    if (!question) {
        return std::nullopt;
    }
    if (!console.interactive) {
        if (!question->write) {
            return std::nullopt;  // a read's answer defaults to yes
        }
        err << kErrorPrefix << EntryOf(invocation.request).name
            << ": standard input is not a terminal to confirm the write on; nothing was "
               "sent (-y writes without asking)\n";
        return kExitUsage;
    }
    if (!Ask(console, err, question->plan, !question->write)) {
        err << kErrorPrefix << "aborting on user request; nothing was sent\n";
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace vorn::cli
