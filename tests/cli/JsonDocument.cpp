/*
 * Turns JSON text into a tree the tests index by key.
 */
#include "tests/cli/JsonDocument.h"

namespace vorn::cli::test {

nlohmann::json ParseJson(const std::string& document) {
    return nlohmann::json::parse(document);
}

}  // namespace vorn::cli::test
