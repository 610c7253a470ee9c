// The declared graph of the source folders, and the #include lines of a tree that go against it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::test {

// One line per include that a folder may not make, as "cli/Bad.cpp:3: ..."; a source folder the
// graph does not know is a line of its own. The tests, benchmarks and fuzzers are no layer and
// are not read.
std::vector<std::string> LayerViolations(const std::filesystem::path& sourceRoot);

}  // namespace vorn::test
