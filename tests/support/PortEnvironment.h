// Points VORN_COM1..4 at test devices for one test, so that no test ever opens a real serial port.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vorn::test {

// A path under which no device exists.
std::string MissingDevicePath(int comNumber);

class PortEnvironment {
  public:
    // Every COMn starts pointing at a missing device.
    PortEnvironment();
    ~PortEnvironment();  // restores what the variables held before
    PortEnvironment(const PortEnvironment&) = delete;
    PortEnvironment& operator=(const PortEnvironment&) = delete;

    void Set(int comNumber, const std::string& devicePath);

  private:
    std::array<std::optional<std::string>, 4> m_saved;
};

}  // namespace vorn::test
