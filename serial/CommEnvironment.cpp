// The serial layer's variables, read from the environment or from a thread's snapshot.
#include "serial/CommEnvironment.h"

#include <cstdlib>

namespace vorn {
namespace {

// A snapshot holds these names alone. A variable read through CommEnvironmentValue but not listed
// here would look unset under a scope.
constexpr const char* kVariables[] = {"VORN_COM1", "VORN_COM2",     "VORN_COM3",
                                      "VORN_COM4", "VORN_LOCK_DIR", "VORN_SYSTEM_ROOT"};

thread_local const CommEnvironment* t_snapshot = nullptr;

}  // namespace

CommEnvironment CommReadEnvironment() {
    CommEnvironment environment;
    for (const char* name : kVariables) {
        if (const char* value = std::getenv(name); value != nullptr) {
            environment.emplace(name, value);
        }
    }
    return environment;
}

// Keeps a pointer, not a copy: the snapshot must outlive the scope. The outer one is remembered so
// that scopes can nest.
CommEnvironmentScope::CommEnvironmentScope(const CommEnvironment& snapshot) : m_outer(t_snapshot) {
    t_snapshot = &snapshot;
}

// Scopes must end in reverse order and on the thread that began them, or the wrong snapshot comes
// back.
CommEnvironmentScope::~CommEnvironmentScope() {
    t_snapshot = m_outer;
}

std::optional<std::string> CommEnvironmentValue(const std::string& name) {
    // The snapshot has the last word: a name missing from it gives nullopt, with no fall back to
    // getenv.
    if (t_snapshot != nullptr) {
        const auto found = t_snapshot->find(name);
        return found != t_snapshot->end() ? std::optional(found->second) : std::nullopt;
    }
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::filesystem::path CommLockDirectory() {
    const std::string dir = CommEnvironmentValue("VORN_LOCK_DIR").value_or("");
    return !dir.empty() ? std::filesystem::path(dir) : std::filesystem::path("/var/lock");
}

}  // namespace vorn
