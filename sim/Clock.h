// The time source of the simulated devices, replaceable so tests can move time by hand.
#pragma once

#include <chrono>

namespace vorn::sim {

using SimClock = std::chrono::steady_clock;
using SimTime = SimClock::time_point;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual SimTime Now() const = 0;
};

class SteadyClock final : public Clock {
  public:
    SimTime Now() const override { return SimClock::now(); }
};

}  // namespace vorn::sim
