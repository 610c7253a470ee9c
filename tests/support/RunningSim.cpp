// A virtual adapter board served on a thread for the length of a test.
#include "tests/support/RunningSim.h"

#include <algorithm>

namespace vorn::test {

namespace {
// Runs a virtual board on a thread of its own and lets a test wait for its log by looking again
// every millisecond until a line matches or the time is up.
constexpr std::chrono::milliseconds kLogPollInterval{1};
}

// The adapter is built before the thread starts, since the lambda keeps a bare pointer to it.
RunningSim::RunningSim(vorn::sim::SimConfig config)
    : m_adapter(std::make_unique<vorn::sim::VirtualAdapter>(std::move(config))),
      m_thread([adapter = m_adapter.get()](std::stop_token stop) { adapter->Run(stop); }) {}

bool RunningSim::WaitForLog(const std::function<bool(const std::string&)>& predicate,
                            std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto lines = m_adapter->LogLines();
        if (std::any_of(lines.begin(), lines.end(), predicate)) {
            return true;
        }
        // Tested after the log was searched, so even a zero time-out looks once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLogPollInterval);
    }
}

bool RunningSim::WaitForLog(std::string_view line, std::chrono::milliseconds timeout) const {
    return WaitForLog([line](const std::string& candidate) { return candidate == line; }, timeout);
}

}  // namespace vorn::test
