// vorn-cli's command line from any words: refused with a usage error or accepted, and what is
// accepted parses again, from its canonical words, to the same command.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/RegisterRequests.h"
#include "cli/UsageError.h"
#include "cli/commands/Transfer.h"
#include "fuzz/InvocationWords.h"

namespace {

constexpr char kWordSeparator = '\n';

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

std::vector<std::string> WordsIn(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    if (size == 0) {
        return words;
    }
    words.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == kWordSeparator) {
            words.emplace_back();
        } else {
            words.back().push_back(static_cast<char>(data[i]));
        }
    }
    return words;
}

// What every accepted command must hold whatever it was typed as.
void CheckAccepted(const vorn::cli::Invocation& invocation) {
    using vorn::cli::kMaxMessageLength;
    if (const auto* transfer = invocation.request.As<vorn::cli::TransferRequest>()) {
        for (const vorn::cli::TransferMessage& message : transfer->messages) {
            Check(message.length <= kMaxMessageLength);
            Check(message.read ? message.length >= 1 && message.data.empty()
                               : message.data.size() == message.length);
            Check(message.address.value <= (message.address.tenBit ? vorn::cli::kMaxAddress10
                                                                   : vorn::cli::kMaxAddress7));
        }
    }
    if (const auto* dump = invocation.request.As<vorn::cli::DumpRequest>()) {
        Check(dump->first <= dump->last);
    }
    if (const auto* set = invocation.request.As<vorn::cli::SetRequest>()) {
        Check(set->word || set->value <= 0xFF);
    }
    Check(!invocation.port || !invocation.port->empty());
}

// An unknown global option is named as one of the words typed, or as "-" and one letter of a
// cluster of short options.
void CheckNamed(const std::string& message, const std::vector<std::string>& words) {
    const std::string prefix = "unknown option '";
    // A real argument has no zero byte; what() would end at it.
    const bool zeroByte = std::any_of(words.begin(), words.end(), [](const std::string& word) {
        return word.find('\0') != std::string::npos;
    });
    if (zeroByte || !message.starts_with(prefix) || message.back() != '\'') {
        return;
    }
    const std::string named = message.substr(prefix.size(), message.size() - prefix.size() - 1);
    for (const std::string& word : words) {
        const bool cluster = named.size() == 2 && named[0] == '-' && word.size() > 1 &&
                             word[0] == '-' && word.find(named[1], 1) != std::string::npos;
        if (word == named || cluster) {
            return;
        }
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> words = WordsIn(data, size);
    vorn::cli::Invocation invocation;
    try {
        invocation = vorn::cli::ParseCommandLine(words);
    } catch (const vorn::cli::UsageError& error) {
        Check(error.what()[0] != '\0');
        CheckNamed(error.what(), words);
        return 0;
    }
    if (invocation.help || invocation.version) {
        return 0;
    }
    CheckAccepted(invocation);

    const std::vector<std::string> canonical = vorn::fuzz::WordsFor(invocation);
    vorn::cli::Invocation again;
    try {
        again = vorn::cli::ParseCommandLine(canonical);
    } catch (const vorn::cli::UsageError&) {
        std::abort();  // accepted once, refused in its canonical form
    }
    Check(vorn::fuzz::SameCommand(invocation, again));
    Check(vorn::fuzz::WordsFor(again) == canonical);
    return 0;
}
