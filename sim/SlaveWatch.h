// Wakes the board when the slave side is opened or closed; what the events say is only a hint.
#pragma once

#include <string>

#include "base/UniqueFd.h"

namespace vorn::sim {

// What the node's events showed since the last drain. The kernel merges an event with an
// identical one queued right behind it, so they never say how many opens or closes there were:
// only that the terminal itself is worth a look, and in which order opens and closes came.
struct SlaveHints {
    bool opened = false;
    bool closed = false;
    bool openedAfterClose = false;  // an open came after the last close

    void Add(const SlaveHints& later);
};

// Watches the slave's device node with inotify.
class SlaveWatch {
  public:
    // Without inotify Fd() is -1 and the caller goes by the master's hang-up alone.
    explicit SlaveWatch(const std::string& slavePath);
    // Watches nothing.
    SlaveWatch() = default;

    int Fd() const { return m_fd.Get(); }
    bool Available() const { return m_fd.IsValid(); }
    // Reads every event queued so far into hints.
    void Drain(SlaveHints& hints);
    // Reads the events of the board's own open and close of its read-only descriptor, just
    // made: only a close that wrote (a program's, in the same moment) is kept.
    void DrainOwn(SlaveHints& hints);

  private:
    void Read(SlaveHints& hints, bool own);

    base::UniqueFd m_fd;
};

}  // namespace vorn::sim
