// A clock the test moves by hand, for the devices' write cycles and ticking.
#pragma once

#include "sim/Clock.h"

namespace vorn::sim::test {

class FakeClock final : public Clock {
  public:
    SimTime Now() const override { return m_now; }
    void Advance(SimClock::duration by) { m_now += by; }

  private:
    SimTime m_now{};
};

}  // namespace vorn::sim::test
