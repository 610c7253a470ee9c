// Points VORN_COM1..4 at test devices for one test, and the device discovery and the lock
// directory at places of the test's own, so that no test ever opens a real serial port or leaves
// a lock file in the machine's lock directory.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vorn::test {

// A path under which no device exists.
std::string MissingDevicePath(int comNumber);

class PortEnvironment {
  public:
    // Every COMn starts pointing at a missing device; discovery finds no device at all
    // ($VORN_SYSTEM_ROOT at a missing directory); locks go into a fresh directory of the test's.
    PortEnvironment();
    ~PortEnvironment();  // restores what the variables held before
    PortEnvironment(const PortEnvironment&) = delete;
    PortEnvironment& operator=(const PortEnvironment&) = delete;

    void Set(int comNumber, const std::string& devicePath);
    // COM1..COM4 from the serial devices of a fixture tree (a MachineTree's root): every
    // variable unset, so that Set afterwards overrides one slot.
    void UseMachine(const std::string& systemRoot);

    const std::string& LockDir() const { return m_lockDir; }

  private:
    std::array<std::optional<std::string>, 4> m_saved;
    std::optional<std::string> m_savedSystemRoot;
    std::optional<std::string> m_savedLockDir;
    std::string m_lockDir;
};

}  // namespace vorn::test
