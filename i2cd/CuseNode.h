// The node itself: a CUSE character device /dev/i2c-N whose opens, reads, writes and ioctls are
// answered one at a time, in the order the kernel queued them, on the daemon's board. This is
// the only code that speaks libfuse; the answers are IoctlAnswer's and OpenFile's.
#pragma once

#include <functional>
#include <string>

#include "i2cd/DaemonBoard.h"
#include "i2cd/EndSignals.h"

namespace vorn::i2cd {

// Why /dev/cuse could not be opened, in words that say what to do ("" when it opened); fd is
// the open descriptor.
struct CuseDevice {
    int fd = -1;
    int error = 0;
    std::string why;
};
CuseDevice OpenCuse();

enum class NodeEnd {
    Signal,       // an end signal: the node is gone
    Refused,      // the kernel did not make the node (a device of that name appeared meanwhile)
    KernelEnded,  // the kernel closed the channel
};

struct NodeSettings {
    unsigned long bus = 0;
    bool verbose = false;
    // Called once the node exists, before the first request is answered.
    std::function<void()> ready;
};

// Serves the node on the open /dev/cuse until a signal or the kernel ends it; the descriptor is
// closed, and with it the node, when this returns. The board is left to the caller.
NodeEnd ServeNode(int cuseFd, const NodeSettings& settings, DaemonBoard& board,
                  const EndSignals& signals);

}  // namespace vorn::i2cd
