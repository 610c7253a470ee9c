// The error every parser throws for a malformed command line (exit status 2).
#pragma once

#include <stdexcept>
#include <string>

namespace vorn::cli {

class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vorn::cli
