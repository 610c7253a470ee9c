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
    void Open(bool setUp) { state_ = setUp ? State::kAwaitPulse : State::kAwaitSetup; }
    void Close() { state_ = State::kClosed; }
    bool IsOpen() const { return state_ != State::kClosed; }
    // The pulse has been seen: a later drop of DTR is the program letting go of the board.
    bool IsIdentified() const { return state_ == State::kIdentified; }

    // One packet's control flags; true when it carries the DTR pulse.
    bool OnControl(bool purge, bool settingsChanged) {
        switch (state_) {
            case State::kAwaitSetup:
                // A purge before the set-up does not count: the pulse comes after both.
                if (settingsChanged) {
                    state_ = purge ? State::kAwaitPulse : State::kAwaitPurge;
                }
                return false;
            case State::kAwaitPurge:
                if (purge) {
                    state_ = settingsChanged ? State::kIdentified : State::kAwaitPulse;
                }
                return state_ == State::kIdentified;
            case State::kAwaitPulse:
                if (settingsChanged) {
                    state_ = State::kIdentified;
                }
                return state_ == State::kIdentified;
            case State::kClosed:
            case State::kIdentified:
                return false;
        }
        return false;
    }

  private:
    enum class State { kClosed, kAwaitSetup, kAwaitPurge, kAwaitPulse, kIdentified };
    State state_ = State::kClosed;
};

}  // namespace vorn::sim
