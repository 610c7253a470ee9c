// vorn-i2cd: the board as /dev/i2c-N for every program of the machine, through CUSE.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "adapter/BusDaemonNote.h"
#include "base/StandardStreams.h"
#include "i2cd/BusNumber.h"
#include "i2cd/CuseNode.h"
#include "i2cd/DaemonBoard.h"
#include "i2cd/DaemonOptions.h"
#include "i2cd/EndSignals.h"
#include "i2cd/NodeAccess.h"
#include "i2cd/SystemdNotify.h"

namespace {

using namespace vorn::i2cd;

// Runs the daemon from its command line to its exit status. main deals with usage errors, help and
// version, and hands the rest to Serve. That checks the group, the bus number and CUSE before it
// takes the board, so a refusal there leaves the board alone. ServeNode then keeps control until
// the node ends, and calls ready on the way; afterwards the note is removed and the board given
// back.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoCuse = 3;

void Say(const std::string& line) {
    std::fprintf(stderr, "vorn-i2cd: %s\n", line.c_str());
}

int Serve(const DaemonOptions& options) {
    // Comes first, so that a signal during the start is already caught, and goes last, after the
    // board.
    EndSignals signals;
    const std::optional<gid_t> group = GroupId(options.group);
    if (!group && options.groupGiven) {
        Say("no group '" + options.group + "' on this machine");
        return kExitFailure;
    }
    const BusRoots roots = MachineBusRoots();
    // value_or takes a finished argument, so the search runs even with --bus; the check below
    // covers a number from either source.
    const unsigned long bus = options.bus.value_or(LowestFreeBus(roots));
    const std::string node = "/dev/i2c-" + std::to_string(bus);
    if (const std::string taken = BusTakenBy(roots, bus); !taken.empty()) {
        Say(node + " is taken by " + taken + "; --bus names another number");
        return kExitFailure;
    }
    const CuseDevice cuse = OpenCuse();
    if (cuse.fd < 0) {
        Say(cuse.why + "; without it, vorn-i2c COMMAND runs one program on the board");
        return kExitNoCuse;
    }

    // An empty port and a window of 0 stand for options not given. The lambda lets the board ask
    // whether a signal came.
    DaemonBoard board({options.port.value_or(""), [] { return EndSignals::Received(); }, {},
                       options.window.value_or(0)},
                      Say);
    vorn::i2cdev::BoardOpening opening;
    if (!board.Take(opening)) {
        ::close(cuse.fd);
        // A signal that came while the board was being taken is an ordinary end, not a failure.
        if (EndSignals::Received()) {
            return 0;
        }
        Say(opening.reason);
        return kExitFailure;
    }
    if (!opening.warning.empty()) {
        std::fprintf(stderr, "%s", opening.warning.c_str());
    }

    NodeSettings settings;
    settings.bus = bus;
    settings.verbose = options.verbose;
    // Holds references to locals of Serve, which is sound as they outlive the ServeNode call
    // below.
    settings.ready = [&] {
        // The access is set before READY=1 goes out, so that services started after this one find
        // the node open to the group. A failure here is only reported, and the daemon serves on.
        if (!group) {
            Say("no group '" + options.group + "' on this machine: " + node +
                " stays root's alone (--group names another)");
        } else if (const std::string failed = SetNodeAccess(node, *group); !failed.empty()) {
            Say("warning: " + failed);
        }
        vorn::WriteBusDaemonNote(bus);
        Say(node + " is the board on " + board.PortName() + " (" + board.Ident() + ")");
        NotifyServiceManager("READY=1\nSTATUS=" + node + " is the board on " + board.PortName());
    };
    const NodeEnd end = ServeNode(cuse.fd, settings, board, signals);
    NotifyServiceManager("STOPPING=1");
    vorn::RemoveBusDaemonNote();
    board.Stop();  // the board given back: the stop owed, DTR down, settings, lock
    switch (end) {
        case NodeEnd::Signal:
            if (options.verbose) {
                Say(node + " removed, the board given back");
            }
            return 0;
        case NodeEnd::Refused:
            Say("the kernel did not make " + node + " (a device of that name appeared meanwhile)");
            return kExitFailure;
        case NodeEnd::KernelEnded:
            Say("the kernel closed /dev/cuse; " + node + " is gone");
            return kExitFailure;
    }
    // Reached only with a value outside the enumerators; the compiler does not take the switch as
    // complete.
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything is opened: with one of 0 to 2 closed, the next descriptor would take
    // its number, and messages would be written into it.
    if (!vorn::base::OpenStandardStreams()) {
        return kExitFailure;
    }
    const ParsedDaemon parsed = ParseDaemonOptions({argv + 1, argv + argc});
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "vorn-i2cd: " << *problem << "\n" << kDaemonUsage;
        return kExitUsage;
    }
    if (const auto* action = std::get_if<DaemonAction>(&parsed)) {
        if (*action == DaemonAction::Help) {
            std::cout << DaemonHelp();
        } else {
            std::cout << "vorn-i2cd " VORN_VERSION "\n";
        }
        // Output may fail as late as the flush, for instance on a full disk, and the exit status
        // must tell.
        return std::cout.flush() ? 0 : kExitFailure;
    }
    return Serve(std::get<DaemonOptions>(parsed));
}
