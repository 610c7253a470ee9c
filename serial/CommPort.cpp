// Opening and closing port slots: exclusive open, the adapter's line settings, DTR and RTS on,
// and the device given back as it was found.
#include "serial/CommPort.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "serial/CommEnvironment.h"
#include "serial/CommSlots.h"
#include "serial/PortNames.h"
#include "serial/SerialDiscovery.h"
#include "serial/SessionTerminals.h"
#include "serial/SlotTable.h"
#include "serial/platform/UucpLock.h"

namespace vorn {
namespace {

constexpr const char* kOpenedReport = "%s opened\n";
constexpr const char* kOpenFailedReport = "Could not open port %s, aborting.\nClosing port %s.\n";
constexpr const char* kClosingReport = "Closing port %s.\n";

// Formats a report, cut to the buffer where a name is too long to fit.
void WriteReport(CommReport& report, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(report, sizeof report, format, arguments);
    va_end(arguments);
}


int Fail(CommSlot& record, CommOpenError error) {
    record.hPort = platform::kNoPort;
    record.lastOpen = std::move(error);
    return 0;
}

// Lets go of a device taken part of the way, in the reverse order of the open.
int FailHeld(CommSlot& record, platform::PortHandle port, bool exclusive, CommOpenError error) {
    if (exclusive) {
        platform::RestoreSettings(port);
        platform::GiveUpExclusive(port);
    }
    platform::Close(port);
    if (!record.lockFile.empty()) {
        platform::ReleaseUucpLock(record.lockFile);
        record.lockFile.clear();
    }
    return Fail(record, std::move(error));
}

}  // namespace

int CommInitPort(int slot, const char* name) {
    CommSlot& record = CommSlotForUpdate(slot);
    record.lastTransferError = 0;
    record.console = false;
    const std::string device = DevicePathForPort(name);
    if (device.empty()) {
        return Fail(record, CommOpenError(CommOpenFailure::Missing, ENOENT));
    }

    // A lock file says the device is in use before the device itself is touched.
    const platform::UucpLock lock = platform::TakeUucpLock(CommLockDirectory(), device);
    if (lock.outcome == platform::UucpLock::Outcome::HeldByOther) {
        CommOpenError locked = CommOpenError(CommOpenFailure::Locked);
        locked.lockOwner = lock.owner;
        locked.lockFile = lock.file.string();
        return Fail(record, std::move(locked));
    }
    if (lock.outcome == platform::UucpLock::Outcome::Taken) {
        record.lockFile = lock.file;
    }
    record.staleLock = {};
    if (lock.outcome == platform::UucpLock::Outcome::StaleKept) {
        record.staleLock = {lock.file.string(), lock.owner, lock.sysError};
    } else if (lock.outcome == platform::UucpLock::Outcome::NotWritable) {
        // A directory planted at the lock's name is in the way as much as a read-only folder.
        record.staleLock = {lock.file.string(), 0, lock.sysError, true};
    }

    const platform::OpenResult opened = platform::OpenDevice(device.c_str());
    if (opened.handle == platform::kNoPort) {
        return FailHeld(record, opened.handle, false,
                        CommOpenError(OpenFailureForError(opened.sysError), opened.sysError));
    }
    const platform::PortHandle port = opened.handle;
    record.openedAt = std::chrono::steady_clock::now();
    if (!platform::IsTerminal(port)) {
        return FailHeld(record, port, false, CommOpenError(CommOpenFailure::NotATerminal, ENOTTY));
    }
    if (platform::IsOwnControllingTerminal(port)) {
        return FailHeld(record, port, false, CommOpenError(CommOpenFailure::OwnTerminal));
    }
    if (platform::IsAmong(port, SessionTerminalsForOpen())) {
        return FailHeld(record, port, false, CommOpenError(CommOpenFailure::SessionTerminal));
    }
    if (const int error = platform::TakeExclusive(port); error != 0) {
        return FailHeld(record, port, false, CommOpenError(OpenFailureForError(error), error));
    }
    platform::RememberSettings(port);
    record.hPort = port;
    platform::RequestLowLatency(port);
    if (!platform::ApplyAdapterLineSettings(port)) {
        const int error = errno;
        return FailHeld(record, port, true, CommOpenError(CommOpenFailure::SettingsRefused, error));
    }
    platform::SetDtr(port, true);
    platform::SetRts(port, true);
    // Whatever arrived before the line had its settings is noise.
    platform::Purge(port);
    record.console = IsKernelConsole(device, SystemDiscoveryRoots());
    record.lastOpen = {};
    return 1;
}

void CommShutPort(int slot) {
    CommSlot& record = CommSlotForUpdate(slot);
    if (record.hPort != platform::kNoPort) {
        platform::SetDtr(record.hPort, false);
        platform::Purge(record.hPort);
        // After DTR: a restored speed does not raise DTR on a real port, and on a hung-up
        // pseudo-terminal the restore keeps the speed at 0.
        platform::RestoreSettings(record.hPort);
        platform::GiveUpExclusive(record.hPort);
        platform::Close(record.hPort);
    }
    if (!record.lockFile.empty()) {
        platform::ReleaseUucpLock(record.lockFile);
        record.lockFile.clear();
    }
    record.hPort = platform::kNoPort;
    record.console = false;
}

void CommForgetPort(int slot) {
    CommSlot& record = CommSlotForUpdate(slot);
    if (record.hPort != platform::kNoPort) {
        platform::Close(record.hPort);
    }
    record.hPort = platform::kNoPort;
    record.lockFile.clear();  // the parent's: it removes it when it closes
    record.console = false;
}

bool CommOpenPort(int slot, const char* name, CommReport& report) {
    CommSlot& record = CommSlotForUpdate(slot);
    record.szPort[0] = '\0';
    record.portName.clear();
    if (CommInitPort(slot, name) == 0) {
        WriteReport(report, kOpenFailedReport, name, name);
        return false;
    }
    WriteReport(report, kOpenedReport, name);
    std::snprintf(record.szPort, sizeof record.szPort, "%s", name);
    record.portName = name;
    return true;
}

void CommClosePort(int slot, CommReport& report) {
    WriteReport(report, kClosingReport, CommSlotForUpdate(slot).szPort);
    CommShutPort(slot);
}

}  // namespace vorn
