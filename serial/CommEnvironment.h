// The environment variables that steer the serial layer, and a snapshot of them for a thread
// whose host process may change the environment meanwhile (getenv is no safe read then).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vorn {

// Name to value, for those of VORN_COM1..VORN_COM4, VORN_LOCK_DIR and VORN_SYSTEM_ROOT that are
// set.
using CommEnvironment = std::map<std::string, std::string>;

// The values the process environment holds now.
CommEnvironment CommReadEnvironment();

// While one lives, the serial layer on this thread reads its variables from the snapshot given,
// never from the process environment.
class CommEnvironmentScope {
  public:
    explicit CommEnvironmentScope(const CommEnvironment& snapshot);
    ~CommEnvironmentScope();
    CommEnvironmentScope(const CommEnvironmentScope&) = delete;
    CommEnvironmentScope& operator=(const CommEnvironmentScope&) = delete;

  private:
    const CommEnvironment* m_outer;
};

// One variable's value: from this thread's snapshot, else from the process environment;
// nullopt where it is not set.
std::optional<std::string> CommEnvironmentValue(const std::string& name);

// The folder of the UUCP lock files: $VORN_LOCK_DIR where set and not empty, else /var/lock.
std::filesystem::path CommLockDirectory();

}  // namespace vorn
