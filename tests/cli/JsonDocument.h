// vorn-cli's --json documents as the tests read them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vorn::cli::test {

// nlohmann::json::parse, compiled once for the suite: its parser's templates cost each file that
// instantiates them some seconds. Throws nlohmann::json::parse_error as parse does.
nlohmann::json ParseJson(const std::string& document);

}  // namespace vorn::cli::test
