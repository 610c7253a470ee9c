// Reports each open and close of the slave side, so a quick close and reopen is never missed.
#pragma once

#include <string>
#include <vector>

#include "base/UniqueFd.h"

namespace vorn::sim {

enum class SlaveEvent { Opened, Closed };

// Watches the slave's device node with inotify. The master's hang-up flag says only whether
// someone holds the slave now; between two looks a program can close and reopen it.
class SlaveWatch {
  public:
    // Without inotify Fd() is -1 and the caller falls back to the hang-up flag.
    explicit SlaveWatch(const std::string& slavePath);
    // Watches nothing: the caller relies on the hang-up flag.
    SlaveWatch() = default;

    int Fd() const { return m_fd.Get(); }
    bool Available() const { return m_fd.IsValid(); }
    // Appends the events queued so far, in order: the first open and the last close only. The
    // kernel merges an event with an identical one queued behind it, so the count of holders
    // can go wrong; SlaveMonitor then asks the terminal itself (ExpectOwnCloseAndOpen, SetHeld).
    void Drain(std::vector<SlaveEvent>& events);
    // The board is about to close and take again its own slave descriptor: not the program's.
    void ExpectOwnCloseAndOpen() {
        ++m_ownCloses;
        ++m_ownOpens;
    }
    // What the terminal said: held (one holder) or free.
    void SetHeld(bool held) { m_holders = held ? 1 : 0; }

  private:
    base::UniqueFd m_fd;
    int m_holders = 0;
    int m_ownCloses = 0;
    int m_ownOpens = 0;
};

}  // namespace vorn::sim
