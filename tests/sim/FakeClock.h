// A clock the test moves by hand, for the devices' write cycles and ticking.
#pragma once

#include "sim/Clock.h"

namespace vorn::sim::test {

class FakeClock final : public Clock {
  public:
    SimTime Now() const override { return now_; }
    void Advance(SimClock::duration by) { now_ += by; }

  private:
    SimTime now_{};
};

}  // namespace vorn::sim::test
