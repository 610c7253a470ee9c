// Follows the program's use of the port through open, purge, DTR pulse and close.
#pragma once

namespace vorn::sim {

// The program opens the port, purges it, then pulses DTR and waits for the identification.
// The pulse shows only as a settings change, and the program also changes settings when it
// sets the port up, so the pulse is the first settings change after the first purge that
// follows an open.
class PortSession {
  public:
    void Open() { state_ = State::kAwaitPurge; }
    void Close() { state_ = State::kClosed; }
    bool IsOpen() const { return state_ != State::kClosed; }

    // One packet's control flags; true when it carries the DTR pulse. A packet can carry a
    // purge and a settings change at once: the kernel merges them when they come close
    // together, and the purge then came first.
    bool OnControl(bool purge, bool settingsChanged) {
        if (state_ == State::kAwaitPurge && purge) {
            state_ = State::kAwaitPulse;
        }
        if (state_ == State::kAwaitPulse && settingsChanged) {
            state_ = State::kIdentified;
            return true;
        }
        return false;
    }

  private:
    enum class State { kClosed, kAwaitPurge, kAwaitPulse, kIdentified };
    State state_ = State::kClosed;
};

}  // namespace vorn::sim
