// Canonical words for every command that vorn-cli accepts, from each command's own WordsOf.
#include "fuzz/InvocationWords.h"

namespace vorn::fuzz {

std::vector<std::string> WordsFor(const cli::Invocation& invocation) {
    std::vector<std::string> words;
    if (invocation.port) {
        words.emplace_back("--port");
        words.push_back(*invocation.port);
    }
    if (invocation.wait.count() > 0) {
        // Milliseconds as seconds with three decimals: parsed back to the same milliseconds.
        const auto ms = invocation.wait.count();
        std::string fraction = std::to_string(ms % 1000);
        fraction.insert(0, 3 - fraction.size(), '0');
        words.emplace_back("--wait");
        words.push_back(std::to_string(ms / 1000) + "." + fraction);
    }
    words.emplace_back(cli::EntryOf(invocation.request).name);
    if (invocation.assumeYes) {
        words.emplace_back("-y");
    }
    const std::vector<std::string> operands = cli::WordsOf(invocation.request);
    words.insert(words.end(), operands.begin(), operands.end());
    return words;
}

bool SameCommand(const cli::Invocation& a, const cli::Invocation& b) {
    return a.port == b.port && a.wait == b.wait && a.request == b.request &&
           a.assumeYes == b.assumeYes;
}

}  // namespace vorn::fuzz
