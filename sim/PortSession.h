// Follows the program's use of the port through open, set-up, purge, DTR pulse and close.
#pragma once

namespace vorn::sim {

// After opening, the program sets the line up (a settings change), purges (possibly right
// away, and again after a 50 ms settle), then pulses DTR (another settings change) and waits
// for the identification. The pulse is therefore the first settings change after the set-up
// and a purge. The kernel merges flags that come close together into one packet, so a packet
// can carry set-up and purge, or purge and pulse; which one it is follows from the state.
class PortSession {
  public:
    // setUp: the line already has the program's settings when the open is noticed (it set the
    // line up before the board looked), so its packet may already have been taken.
    void Open(bool setUp) { m_state = setUp ? State::AwaitPulse : State::AwaitSetup; }
    void Close() { m_state = State::Closed; }
    bool IsOpen() const { return m_state != State::Closed; }
    // The pulse has been seen: a later drop of DTR is the program letting go of the board.
    bool IsIdentified() const { return m_state == State::Identified; }

    // One packet's control flags; true when it carries the DTR pulse.
    bool OnControl(bool purge, bool settingsChanged) {
        switch (m_state) {
            case State::AwaitSetup:
                // A purge before the set-up does not count: the pulse comes after both.
                if (settingsChanged) {
                    m_state = purge ? State::AwaitPulse : State::AwaitPurge;
                }
                return false;
            case State::AwaitPurge:
                if (purge) {
                    m_state = settingsChanged ? State::Identified : State::AwaitPulse;
                }
                return m_state == State::Identified;
            case State::AwaitPulse:
                if (settingsChanged) {
                    m_state = State::Identified;
                }
                return m_state == State::Identified;
            case State::Closed:
            case State::Identified:
                return false;
        }
        return false;
    }

  private:
    enum class State { Closed, AwaitSetup, AwaitPurge, AwaitPulse, Identified };
    State m_state = State::Closed;
};

}  // namespace vorn::sim
