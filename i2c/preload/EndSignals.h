// The signals that end a program, held back while one bus call of the preload library runs,
// so that a write message under way is finished and stopped before the program ends (as the
// kernel carries out an I2C transfer whole); a second one ends the message at once.
#pragma once

#include <csignal>
#include <string>

namespace vorn::i2c {

// While alive on a thread: SIGINT, SIGTERM and SIGHUP (those the thread did not block itself)
// are blocked there, and EndRequests() takes them as they come. At its end the mask is as it
// was and the signals taken are raised again, so that the program's own dispositions act on
// them (the default one ends it) once the call is over.
class EndSignalHold {
  public:
    EndSignalHold();
    ~EndSignalHold();
    EndSignalHold(const EndSignalHold&) = delete;
    EndSignalHold& operator=(const EndSignalHold&) = delete;

    // The call's words for what a second signal left (said on standard error at the end).
    void SetOutcome(const std::string& what) { m_outcome = what; }

    // The interruption check of the bus calls: the signals taken so far on this thread whose
    // disposition ends the program (one, or two for "end at once"); 0 without a hold here.
    static int EndRequests();

  private:
    int Take();

    sigset_t m_held{};
    sigset_t m_previous{};
    bool m_holding = false;
    int m_taken[2] = {0, 0};  // the first two signals taken, to raise again
    int m_ending = 0;         // of them, those whose disposition ends the program
    std::string m_outcome;
    EndSignalHold* m_outer = nullptr;
};

}  // namespace vorn::i2c
