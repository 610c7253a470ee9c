// Saves, overrides and restores the VORN_COMn variables around a test.
#include "tests/support/PortEnvironment.h"

#include <cstdlib>

namespace vorn::test {
namespace {

std::string VariableName(int comNumber) {
    return "VORN_COM" + std::to_string(comNumber);
}

}  // namespace

std::string MissingDevicePath(int comNumber) {
    return "/nonexistent/vorn-test-COM" + std::to_string(comNumber);
}

PortEnvironment::PortEnvironment() {
    for (int n = 1; n <= static_cast<int>(m_saved.size()); ++n) {
        if (const char* value = std::getenv(VariableName(n).c_str())) {
            m_saved[n - 1] = value;
        }
        Set(n, MissingDevicePath(n));
    }
}

PortEnvironment::~PortEnvironment() {
    for (int n = 1; n <= static_cast<int>(m_saved.size()); ++n) {
        if (m_saved[n - 1]) {
            ::setenv(VariableName(n).c_str(), m_saved[n - 1]->c_str(), 1);
        } else {
            ::unsetenv(VariableName(n).c_str());
        }
    }
}

void PortEnvironment::Set(int comNumber, const std::string& devicePath) {
    ::setenv(VariableName(comNumber).c_str(), devicePath.c_str(), 1);
}

}  // namespace vorn::test
