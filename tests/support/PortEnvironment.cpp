// Saves, overrides and restores the VORN_COMn variables around a test.
#include "tests/support/PortEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace vorn::test {
namespace {

// Points the port, system root and lock directory variables at places of the test's own for as
// long as the object lives, then puts the old values back. The environment belongs to the whole
// process, so the constructor reads each old value before overriding it, and Set and UseMachine
// can change the variables freely in between.
constexpr const char* kSystemRootVariable = "VORN_SYSTEM_ROOT";
constexpr const char* kLockDirVariable = "VORN_LOCK_DIR";

std::string VariableName(int comNumber) {
    return "VORN_COM" + std::to_string(comNumber);
}

// Keeps an unset variable (nullopt) apart from one set to an empty string, so that Restore unsets
// the first and sets the second.
std::optional<std::string> Saved(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* variable, const std::optional<std::string>& saved) {
    if (saved) {
        ::setenv(variable, saved->c_str(), 1);
    } else {
        ::unsetenv(variable);
    }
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
    m_savedSystemRoot = Saved(kSystemRootVariable);
    m_savedLockDir = Saved(kLockDirVariable);
    ::setenv(kSystemRootVariable, "/nonexistent/vorn-test-system-root", 1);
    std::string lockDir = (std::filesystem::temp_directory_path() / "vorn-locks-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so lockDir then holds the real path. If it
    // fails, m_lockDir stays empty and the lock variable keeps its earlier value.
    if (::mkdtemp(lockDir.data()) != nullptr) {
        m_lockDir = lockDir;
        ::setenv(kLockDirVariable, m_lockDir.c_str(), 1);
    }
}

PortEnvironment::~PortEnvironment() {
    for (int n = 1; n <= static_cast<int>(m_saved.size()); ++n) {
        Restore(VariableName(n).c_str(), m_saved[n - 1]);
    }
    Restore(kSystemRootVariable, m_savedSystemRoot);
    Restore(kLockDirVariable, m_savedLockDir);
    if (!m_lockDir.empty()) {
        // With an error code remove_all does not throw on a file system error, which would end the
        // program inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_lockDir, ignored);
    }
}

void PortEnvironment::Set(int comNumber, const std::string& devicePath) {
    ::setenv(VariableName(comNumber).c_str(), devicePath.c_str(), 1);
}

void PortEnvironment::UseMachine(const std::string& systemRoot) {
    ::setenv(kSystemRootVariable, systemRoot.c_str(), 1);
    for (int n = 1; n <= static_cast<int>(m_saved.size()); ++n) {
        ::unsetenv(VariableName(n).c_str());
    }
}

}  // namespace vorn::test
