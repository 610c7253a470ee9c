// Flags and operands of get, set, dump and transfer.
#include "cli/CommandWords.h"

#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

constexpr std::string_view kTenBitOption = "--ten-bit";
constexpr std::string_view kEndOfFlags = "--";

}  // namespace

CommandWords SplitCommandWords(std::string_view command, std::span<const std::string> words,
                               std::string_view known) {
    CommandWords split;
    bool flagsEnded = false;
    for (const std::string& word : words) {
        if (flagsEnded || word.size() < 2 || word.front() != '-') {
            split.operands.push_back(word);
        } else if (word == kEndOfFlags) {
            flagsEnded = true;
        } else if (word == kTenBitOption) {
            split.tenBit = true;
        } else if (word[1] == '-') {
            throw UsageError(std::string(command) + ": unknown option '" + word + "'");
        } else {
            for (char flag : std::string_view(word).substr(1)) {
                if (known.find(flag) == std::string_view::npos) {
                    throw UsageError(std::string(command) + ": unknown option '-" +
                                     std::string(1, flag) + "'");
                }
                split.flags += flag;
            }
        }
    }
    return split;
}

}  // namespace vorn::cli
