// The search's outcome in words.
#include "adapter/SearchReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "adapter/BusDaemonNote.h"
#include "base/HexText.h"
#include "serial/PortNames.h"
#include "serial/SerialDiscovery.h"

namespace vorn {
namespace {

using base::EscapeText;

// COMn names that the machine's devices gave (no variable named one): only then did the search
// depend on which devices discovery left out.
bool SearchedDiscoveredPorts(const CBusAdapter& bus) {
    // Given no devices, the assignment can be filled by variables alone, which shows which COMn
    // names were set by hand.
    const std::vector<ComAssignment> variables = AssignComPorts({}, kLastComPort);
    for (const PortAttempt& attempt : bus.Attempts()) {
        const int number = ComPortNumber(attempt.portName);
        // The range test has to come first: it keeps number - 1 inside the list for names that are
        // not COM1 to COM4.
        if (number >= kFirstComPort && number <= kLastComPort &&
            !variables[static_cast<std::size_t>(number - 1)].fromEnvironment) {
            return true;
        }
    }
    return false;
}

std::string LeftOutLines(const CBusAdapter& bus) {
    // When the ports tried were all paths or set by variables, the skipped devices had no part in
    // the outcome, and the discovery is not run.
    if (!SearchedDiscoveredPorts(bus)) {
        return {};
    }
    std::string lines;
    // This is a fresh discovery made for the report, so it shows the devices as they are now,
    // which may differ from those at the time of the search.
    for (const SerialDevice& device : DiscoverSerialDevices()) {
        if (device.leftOut != LeftOut::No) {
            lines += EscapeText(device.node) + ": skipped (" + LeftOutText(device.leftOut) + ")\n";
        }
    }
    return lines;
}

std::string ProcessName(long pid);

// "; held by vorn-i2cd: use /dev/i2c-5" for a port the daemon holds, "" otherwise.
std::string DaemonHintFor(const PortAttempt& attempt) {
    const long owner = attempt.openFailure.lockOwner;
    if (attempt.openFailure.reason != CommOpenFailure::Locked || owner <= 0) {
        return {};
    }
    const std::string hint = BusDaemonHint(owner, ProcessName(owner));
    return hint.empty() ? hint : "; " + hint;
}

std::string Outcome(const PortAttempt& attempt) {
    switch (attempt.outcome) {
        case PortOutcome::NotOpened:
            if (attempt.devicePath.empty()) {
                return "no such serial device on this machine";
            }
            return "could not open: " + DescribeOpenFailure(attempt.openFailure) +
                   DaemonHintFor(attempt);
        case PortOutcome::DtrFailed:
            return "opened, but DTR could not be pulsed";
        case PortOutcome::NoAnswer:
            return "opened, no answer to the DTR pulse";
        case PortOutcome::Found:
            return "adapter found: " + EscapeText(attempt.ident);
    }
    return "unknown outcome";
}

// The command name the kernel keeps for a process (at most 15 bytes), "" when it cannot be read.
// Opened without blocking or following a link, and read only as a regular file of bounded size.
std::string ProcessName(long pid) {
    constexpr std::size_t kCommLimit = 64;
    const std::string path = "/proc/" + std::to_string(pid) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    std::string name;
    struct stat info {};
    // The check is made on the open descriptor, not on the path, so the file tested is the very
    // one read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[kCommLimit];
        // One read is enough: the name and its newline fit well within the 64 bytes. A failed or
        // empty read leaves the name empty.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            name.assign(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    // The kernel ends the name with a newline, which would otherwise break the message in two.
    if (const std::size_t end = name.find('\n'); end != std::string::npos) {
        name.resize(end);
    }
    return name;
}

// Picks the attempts that failed because someone else has the port. A missing device or another
// open error does not count.
bool HeldByAnother(const PortAttempt& attempt) {
    return attempt.outcome == PortOutcome::NotOpened &&
           (attempt.openFailure.reason == CommOpenFailure::Locked ||
            attempt.openFailure.reason == CommOpenFailure::Busy);
}

// "vorn-cli (process 4711)", "process 4711" where its name cannot be read, "another program"
// where no lock names one.
std::string HolderOf(const PortAttempt& attempt) {
    const long owner = attempt.openFailure.lockOwner;
    if (owner <= 0) {
        return "another program";
    }
    const std::string name = ProcessName(owner);
    return name.empty() ? "process " + std::to_string(owner)
                        : EscapeText(name) + " (process " + std::to_string(owner) + ")";
}

}  // namespace

std::string BusyPortsText(const CBusAdapter& bus) {
    std::string text;
    for (const PortAttempt& attempt : bus.Attempts()) {
        if (!HeldByAnother(attempt)) {
            continue;
        }
        const long owner = attempt.openFailure.lockOwner;
        const std::string daemon = owner > 0 ? BusDaemonHint(owner, ProcessName(owner)) : "";
        text += (text.empty() ? "" : "\n") + PortLabel(attempt);
        text += daemon.empty() ? " is in use by " + HolderOf(attempt)
                               : " is " + daemon + " (process " + std::to_string(owner) + ")";
    }
    return text;
}

std::string HeldByText(const CBusAdapter& bus) {
    for (const PortAttempt& attempt : bus.Attempts()) {
        if (!HeldByAnother(attempt)) {
            continue;
        }
        const long owner = attempt.openFailure.lockOwner;
        const std::string daemon = owner > 0 ? BusDaemonHint(owner, ProcessName(owner)) : "";
        return daemon.empty() ? "held by " + HolderOf(attempt) : daemon;
    }
    return {};
}

std::string PortLabel(const PortAttempt& attempt) {
    const std::string name = EscapeText(attempt.portName);
    // A port named by its own path is shown once; COM1 on /dev/ttyUSB0 becomes "COM1
    // (/dev/ttyUSB0)".
    if (attempt.devicePath.empty() || attempt.devicePath == attempt.portName) {
        return name;
    }
    return name + " (" + EscapeText(attempt.devicePath) + ")";
}

std::string DescribeAttempt(const PortAttempt& attempt) {
    return PortLabel(attempt) + ": " + Outcome(attempt);
}

std::string SearchReport(const CBusAdapter& bus) {
    std::string report;
    for (const PortAttempt& attempt : bus.Attempts()) {
        report += DescribeAttempt(attempt) + "\n";
    }
    report += LeftOutLines(bus);
    if (bus.SearchCancelled()) {
        std::string untried;
        for (const std::string& name : bus.Untried()) {
            untried += (untried.empty() ? "" : ", ") + EscapeText(name);
        }
        report += "search interrupted: " + untried + " not tried\n";
    }
    return report;
}

std::string NoAdapterMessage(const CBusAdapter& bus) {
    std::string message = "no adapter found";
    const std::string report = SearchReport(bus);
    // Relies on SearchReport() ending its last line with a newline. Without one, find() would
    // return npos, end + 1 would wrap to 0 and the loop would start over without end. Each line is
    // put behind a newline and two blanks, so the message itself has no newline at its end.
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        message += "\n  " + report.substr(at, end - at);
        at = end + 1;
    }
    return message;
}

std::string ConsoleWarning(const CBusAdapter& bus) {
    std::string warning;
    for (const PortAttempt& attempt : bus.Attempts()) {
        // Looks at every attempt, not only the one found: a console that was opened and gave no
        // answer is reported too.
        if (attempt.console) {
            warning += "warning: " + PortLabel(attempt) +
                       " is a kernel console; it was opened only because it was named, and its "
                       "settings are given back at close\n";
        }
    }
    return warning;
}

std::string StaleLockWarning(const CBusAdapter& bus) {
    for (const PortAttempt& attempt : bus.Attempts()) {
        // The search stops at the first port found, so at most one attempt can match and the first
        // match is returned.
        if (attempt.outcome == PortOutcome::Found && !attempt.staleLock.file.empty()) {
            return "warning: " + PortLabel(attempt) + ": " +
                   EscapeText(DescribeStaleLock(attempt.staleLock)) + "\n";
        }
    }
    return {};
}

std::string DeviceGoneText(const ExchangeRecord& exchange) {
    // Zero means no transfer failed on the device; a mere time-out therefore gives an empty text.
    if (exchange.sysError == 0) {
        return {};
    }
    return std::string("the serial device is gone (") + std::strerror(exchange.sysError) + ")";
}

}  // namespace vorn
