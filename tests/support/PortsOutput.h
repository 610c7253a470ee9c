// The two parts of `vorn-cli ports`: the COMn mapping, an empty line, what the search found.
#pragma once

#include <string>

namespace vorn::test {

// The lines after the empty one: what the search found on each port it tried.
inline std::string SearchLines(const std::string& portsOutput) {
    const std::size_t gap = portsOutput.find("\n\n");
    return gap == std::string::npos ? std::string() : portsOutput.substr(gap + 2);
}

// The lines before it: COM1..COM4 and the devices left out, each ending in a newline.
inline std::string MappingLines(const std::string& portsOutput) {
    const std::size_t gap = portsOutput.find("\n\n");
    return gap == std::string::npos ? portsOutput : portsOutput.substr(0, gap + 1);
}

}  // namespace vorn::test
