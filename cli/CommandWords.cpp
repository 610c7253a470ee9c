// Flags and operands of get, set, dump and transfer.
#include "cli/CommandWords.h"

#include <cctype>

#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

// Sorts a command's words in one left-to-right pass into one-letter flags, their values, the
// ten-bit switch and operands. The caller's letters decide which flags are accepted and which
// consume text. Operands keep their order and are not checked for meaning here.
constexpr std::string_view kTenBitOption = "--ten-bit";
constexpr std::string_view kEndOfFlags = "--";

}  // namespace

CommandWords SplitCommandWords(std::string_view command, std::span<const std::string> words,
                               std::string_view known, std::string_view withValue) {
    CommandWords split;
    bool flagsEnded = false;
    for (std::size_t next = 0; next < words.size(); ++next) {
        const std::string& word = words[next];
        // "-1" is a (negative, so bad) number for the parse to refuse, not an option.
        const bool negativeNumber =
            word.size() >= 2 && word[0] == '-' && std::isdigit(static_cast<unsigned char>(word[1]));
        // An empty word and a lone "-" count as operands. flagsEnded is tested first, so after one
        // "--" a second one is an operand too.
        if (flagsEnded || word.size() < 2 || word.front() != '-' || negativeNumber) {
            split.operands.push_back(word);
        } else if (word == kEndOfFlags) {
            flagsEnded = true;
        } else if (word == kTenBitOption) {
            split.tenBit = true;
        } else if (word[1] == '-') {
            throw UsageError(std::string(command) + ": unknown option '" + word + "'");
        } else {
            const std::string_view cluster = std::string_view(word).substr(1);
            // With m in withValue, "-ym0x0f" records y, then m, and takes "0x0f" as the value of
            // m.
            for (std::size_t i = 0; i < cluster.size(); ++i) {
                const char flag = cluster[i];
                const std::string name = "-" + std::string(1, flag);
                if (known.find(flag) == std::string_view::npos) {
                    throw UsageError(std::string(command) + ": unknown option '" + name + "'");
                }
                split.flags += flag;
                if (withValue.find(flag) == std::string_view::npos) {
                    continue;
                }
                std::string value(cluster.substr(i + 1));
                if (value.empty()) {
                    // Moving next on also keeps the outer loop from sorting the value as a word.
                    // It is taken as it stands, even with a leading "-".
                    if (++next >= words.size()) {
                        throw UsageError(std::string(command) + ": '" + name + "' needs a value");
                    }
                    value = words[next];
                }
                // emplace keeps the earlier value and reports false for a repeated flag; flags
                // without a value may repeat.
                if (!split.values.emplace(flag, value).second) {
                    throw UsageError(std::string(command) + ": '" + name + "' given twice");
                }
                // The rest of the cluster was the value, so its characters must not be read as
                // flags.
                break;
            }
        }
    }
    return split;
}

}  // namespace vorn::cli
