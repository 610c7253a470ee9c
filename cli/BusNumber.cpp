// A bus number where the first operand stands, found only once the line was refused.
#include "cli/BusNumber.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

// Turns the refusal of a command line into a hint when its first operand could be an I2C bus
// number. The command's own parser runs first and a line it accepts is returned as it is, so a
// valid operand such as "1" is never questioned. After a refusal the first operand is located,
// tested for its shape and left out for a second parse, which only decides the wording: every path
// from there on throws.
constexpr std::string_view kBusPrefix = "i2c-";
constexpr std::size_t kMaxBusDigits = 3;

bool AllDigits(std::string_view text) {
    // The empty test matters: "i2c-" leaves nothing after its prefix, and all_of is true for an
    // empty range.
    return !text.empty() && text.size() <= kMaxBusDigits &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool LooksLikeBusNumber(std::string_view word) {
    return AllDigits(word.starts_with(kBusPrefix) ? word.substr(kBusPrefix.size()) : word);
}

// Where the first operand stands: after the flags before it (and the value of the last flag of
// a cluster that takes one), or after "--".
std::optional<std::size_t> FirstOperandAt(std::span<const std::string> words,
                                          std::string_view withValue) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            return i + 1 < words.size() ? std::optional(i + 1) : std::nullopt;
        }
        // A lone "-" and a word such as "-1" count as operands, not flags.
        const bool flag = word.size() >= 2 && word[0] == '-' &&
                          std::isdigit(static_cast<unsigned char>(word[1])) == 0;
        if (!flag) {
            return i;
        }
        // With withValue "m", the words -y -m 0xff 1 give index 3: -m skips 0xff. If -m is the
        // last word, the index passes the end and there is no operand.
        if (!word.starts_with("--") && withValue.find(word.back()) != std::string_view::npos) {
            ++i;  // "-m MASK": the value is the next word
        }
    }
    return std::nullopt;
}

std::string Joined(std::string_view command, std::span<const std::string> words) {
    std::string line = "vorn-cli " + std::string(command);
    for (const std::string& word : words) {
        line += " " + word;
    }
    return line;
}

}  // namespace

ParsedCommand ParseWithoutBusNumber(std::string_view command, std::span<const std::string> words,
                                    std::string_view withValue,
                                    ParsedCommand (*parse)(std::span<const std::string> words)) {
    try {
        return parse(words);
    } catch (const UsageError& refusal) {
        const auto at = FirstOperandAt(words, withValue);
        if (!at || !LooksLikeBusNumber(words[*at])) {
            // Rethrows the parser's own refusal unchanged.
            throw;
        }
        const std::string bus = words[*at];
        std::vector<std::string> without(words.begin(), words.end());
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(*at));
        try {
            // Called only to see whether it throws; its result is dropped.
            parse(without);
        } catch (const UsageError&) {
            // The line is wrong even without the number, so the first refusal stays in front and
            // the bus number is only a possibility.
            throw UsageError(
                std::string(refusal.what()) + "; if '" + bus +
                "' is an I2C bus number: vorn-cli takes none (--port picks the board)");
        }
        // Stands outside the inner try, whose handler would otherwise catch this UsageError too.
        throw UsageError(std::string(command) + ": '" + bus +
                         "' looks like an I2C bus number: vorn-cli takes none (the board is the "
                         "bus; --port picks the board): " +
                         Joined(command, without));
    }
}

}  // namespace vorn::cli
