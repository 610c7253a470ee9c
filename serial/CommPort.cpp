// A port object's open and close: exclusive open, the adapter's line settings, DTR and RTS on,
// and the device given back as it was found; and its timed transfers.
#include "serial/CommPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "serial/CommEnvironment.h"
#include "serial/CommTimeouts.h"
#include "serial/SerialDiscovery.h"
#include "serial/SessionTerminals.h"
#include "serial/platform/UucpLock.h"

namespace vorn {
namespace {

// The port's own time-out for a transfer of n bytes, for any n a span can hold.
std::chrono::milliseconds TimeoutFor(std::size_t n) {
    constexpr std::size_t kLongest = INT32_MAX;
    return CommPortTimeout(static_cast<std::int32_t>(std::min(n, kLongest)));
}

}  // namespace

CommPort::~CommPort() {
    CommClosePort();
}

bool CommPort::Fail(CommOpenError error) {
    m_handle = platform::kNoPort;
    m_lastOpen = std::move(error);
    return false;
}

// Lets go of a device taken part of the way, in the reverse order of the open.
bool CommPort::FailHeld(platform::PortHandle port, bool exclusive, CommOpenError error) {
    if (exclusive) {
        platform::RestoreSettings(port, m_saved);
        platform::GiveUpExclusive(port);
    }
    platform::Close(port);
    if (!m_lockFile.empty()) {
        platform::ReleaseUucpLock(m_lockFile);
        m_lockFile.clear();
    }
    return Fail(std::move(error));
}

bool CommPort::CommInitPort(const std::string& devicePath) {
    if (devicePath.empty()) {
        return Fail(CommOpenError(CommOpenFailure::Missing, ENOENT));
    }

    // A lock file says the device is in use before the device itself is touched.
    const platform::UucpLock lock = platform::TakeUucpLock(CommLockDirectory(), devicePath);
    if (lock.outcome == platform::UucpLock::Outcome::HeldByOther) {
        CommOpenError locked = CommOpenError(CommOpenFailure::Locked);
        locked.lockOwner = lock.owner;
        locked.lockFile = lock.file.string();
        return Fail(std::move(locked));
    }
    if (lock.outcome == platform::UucpLock::Outcome::Taken) {
        m_lockFile = lock.file;
    }
    if (lock.outcome == platform::UucpLock::Outcome::StaleKept) {
        m_staleLock = {lock.file.string(), lock.owner, lock.sysError};
    } else if (lock.outcome == platform::UucpLock::Outcome::NotWritable) {
        // A directory planted at the lock's name is in the way as much as a read-only folder.
        m_staleLock = {lock.file.string(), 0, lock.sysError, true};
    }

    const platform::OpenResult opened = platform::OpenDevice(devicePath.c_str());
    if (opened.handle == platform::kNoPort) {
        return FailHeld(opened.handle, false,
                        CommOpenError(OpenFailureForError(opened.sysError), opened.sysError));
    }
    const platform::PortHandle port = opened.handle;
    m_openedAt = std::chrono::steady_clock::now();
    if (!platform::IsTerminal(port)) {
        return FailHeld(port, false, CommOpenError(CommOpenFailure::NotATerminal, ENOTTY));
    }
    if (platform::IsOwnControllingTerminal(port)) {
        return FailHeld(port, false, CommOpenError(CommOpenFailure::OwnTerminal));
    }
    if (platform::IsAmong(port, SessionTerminalsForOpen())) {
        return FailHeld(port, false, CommOpenError(CommOpenFailure::SessionTerminal));
    }
    if (const int error = platform::TakeExclusive(port); error != 0) {
        return FailHeld(port, false, CommOpenError(OpenFailureForError(error), error));
    }
    platform::RememberSettings(port, m_saved);
    platform::RequestLowLatency(port);
    if (!platform::ApplyAdapterLineSettings(port)) {
        const int error = errno;
        return FailHeld(port, true, CommOpenError(CommOpenFailure::SettingsRefused, error));
    }
    m_handle = port;
    platform::SetDtr(port, true);
    platform::SetRts(port, true);
    // Whatever arrived before the line had its settings is noise.
    platform::Purge(port);
    m_console = IsKernelConsole(devicePath, SystemDiscoveryRoots());
    m_lastOpen = {};
    return true;
}

void CommPort::CommShutPort() {
    if (m_handle != platform::kNoPort) {
        platform::SetDtr(m_handle, false);
        platform::Purge(m_handle);
        // After DTR: a restored speed does not raise DTR on a real port, and on a hung-up
        // pseudo-terminal the restore keeps the speed at 0.
        platform::RestoreSettings(m_handle, m_saved);
        platform::GiveUpExclusive(m_handle);
        platform::Close(m_handle);
    }
    if (!m_lockFile.empty()) {
        platform::ReleaseUucpLock(m_lockFile);
        m_lockFile.clear();
    }
    m_handle = platform::kNoPort;
    m_console = false;
}

bool CommPort::CommOpenPort(const std::string& devicePath) {
    CommShutPort();
    m_lastTransferError = 0;
    m_staleLock = {};
    return CommInitPort(devicePath);
}

void CommPort::CommClosePort() {
    CommShutPort();
}

void CommPort::CommForgetPort() {
    if (m_handle != platform::kNoPort) {
        platform::Close(m_handle);
    }
    m_handle = platform::kNoPort;
    m_saved = {};
    m_lockFile.clear();  // the parent's: it removes it when it closes
    m_console = false;
}

bool CommPort::CommWrite(std::span<const std::uint8_t> bytes) {
    m_lastTransferError = 0;
    if (!IsOpen()) {
        return false;
    }
    const platform::TransferResult result =
        platform::WriteWithin(m_handle, bytes.data(), bytes.size(), TimeoutFor(bytes.size()));
    m_lastTransferError = result.sysError;
    return result.sysError == 0 && result.count == bytes.size();
}

std::size_t CommPort::CommRead(std::span<std::uint8_t> buffer) {
    m_lastTransferError = 0;
    if (!IsOpen() || buffer.empty()) {
        return 0;
    }
    const platform::TransferResult result =
        platform::ReadWithin(m_handle, buffer.data(), buffer.size(), TimeoutFor(buffer.size()));
    m_lastTransferError = result.sysError;
    return result.sysError != 0 ? 0 : result.count;
}

bool CommPort::CommPurge() {
    return IsOpen() && platform::Purge(m_handle);
}

bool CommPort::CommSetDtr(bool on) {
    return IsOpen() && platform::SetDtr(m_handle, on);
}

}  // namespace vorn
