// How a parser refuses a command line: the UsageError's words, checked with the line in view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/UsageError.h"

namespace vorn::test {

// The words joined as a shell would show them.
inline std::string CommandLineText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + (word.empty() ? std::string("''") : word);
    }
    return text.empty() ? "(no words)" : text;
}

// Success when parse(words) throws a UsageError whose message holds messagePart; the failure
// names the command line, and what was said or that it was accepted.
template <class Parse>
testing::AssertionResult IsRefused(Parse parse, const std::vector<std::string>& words,
                                   const std::string& messagePart) {
    try {
        parse(words);
    } catch (const cli::UsageError& error) {
        if (std::string(error.what()).find(messagePart) != std::string::npos) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "'" << CommandLineText(words) << "' was refused with \"" << error.what()
               << "\", not with \"" << messagePart << "\"";
    }
    return testing::AssertionFailure() << "'" << CommandLineText(words) << "' was accepted";
}

}  // namespace vorn::test
