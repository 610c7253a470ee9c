// Help text fitted to a terminal's 80 columns: prose is filled anew to the room it has, lines that
// start with a space (examples, tables, a syntax) stay as they are written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::base {

inline constexpr std::size_t kTerminalColumns = 80;

// text's lines, prose filled to width (a word longer than width stands alone on its line); an
// empty line or one starting with a space ends a paragraph and is kept. The result ends in a
// newline when text did.
inline std::string WrapText(std::string_view text, std::size_t width) {
    std::string wrapped;
    std::string line;  // the prose line being filled
    const auto flush = [&] {
        if (!line.empty()) {
            wrapped += line + '\n';
            line.clear();
        }
    };
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view source = text.substr(begin, end - begin);
        begin = end + 1;
        if (source.empty() || source.front() == ' ') {
            flush();
            wrapped += std::string(source) + '\n';
            continue;
        }
        std::size_t at = 0;
        while (at < source.size()) {
            const std::size_t wordEnd = std::min(source.find(' ', at), source.size());
            const std::string_view word = source.substr(at, wordEnd - at);
            at = source.find_first_not_of(' ', wordEnd);
            if (at == std::string_view::npos) {
                at = source.size();
            }
            if (word.empty()) {
                continue;
            }
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                flush();
            }
            line += (line.empty() ? "" : " ") + std::string(word);
        }
    }
    flush();
    if (!text.empty() && text.back() != '\n' && !wrapped.empty()) {
        wrapped.pop_back();
    }
    return wrapped;
}

}  // namespace vorn::base
