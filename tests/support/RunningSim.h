// A virtual adapter board served on a thread for the length of a test.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/VirtualAdapter.h"

namespace vorn::test {

inline constexpr std::chrono::milliseconds kDefaultLogWait{2000};

class RunningSim {
  public:
    explicit RunningSim(vorn::sim::SimConfig config = {});
    // Stops the board and joins its thread.
    ~RunningSim() = default;
    RunningSim(const RunningSim&) = delete;
    RunningSim& operator=(const RunningSim&) = delete;

    const std::string& SlavePath() const { return m_adapter->SlavePath(); }
    vorn::sim::VirtualAdapter& Adapter() { return *m_adapter; }
    std::vector<std::string> LogLines() const { return m_adapter->LogLines(); }
    void ClearLog() { m_adapter->ClearLog(); }

    // Waits until a log line satisfies the predicate; false when none did within the time-out.
    bool WaitForLog(const std::function<bool(const std::string&)>& predicate,
                    std::chrono::milliseconds timeout = kDefaultLogWait) const;
    // Waits until this exact line is in the log.
    bool WaitForLog(std::string_view line,
                    std::chrono::milliseconds timeout = kDefaultLogWait) const;

  private:
    std::unique_ptr<vorn::sim::VirtualAdapter> m_adapter;
    std::jthread m_thread;  // declared last: stopped and joined before the adapter goes
};

}  // namespace vorn::test
