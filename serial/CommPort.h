// One serial port held with the adapter's fixed line settings: the device, its UUCP lock, the
// settings it had before, and what the last open and transfer said.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "serial/CommOpenFailure.h"
#include "serial/platform/PlatformPort.h"

namespace vorn {

// Closed until CommOpenPort succeeds; closed again by CommClosePort or when it goes. Each port
// object holds its own device: two objects on one device are kept apart by the device's lock as
// two processes are.
class CommPort {
  public:
    CommPort() = default;
    // Closes the port (CommClosePort) when one is open.
    ~CommPort();
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    // Opens the device (a path, as the caller resolved the port's name) for this process alone:
    // refused where a live UUCP lock names the device, another process or port object holds it,
    // or it is a terminal a session runs on; the device's settings are remembered, the lock file
    // made where the lock directory ($VORN_LOCK_DIR, else /var/lock) is writable. A port open
    // already is closed first. False on failure, LastOpenFailure() telling why; an empty path is
    // Missing.
    bool CommOpenPort(const std::string& devicePath);

    // Drops DTR, empties both directions, restores the settings the device had before the open,
    // clears the exclusive flag, closes and removes the lock file. Nothing on a closed port.
    void CommClosePort();

    // In a child process after fork: lets go of the parent's port without touching the device.
    // Only the child's copy of the descriptor is closed; DTR, the settings, the exclusive flag and
    // the lock file stay as the parent has them, and the parent keeps the port.
    void CommForgetPort();

    // True when all the bytes were written within the port's write time-out.
    bool CommWrite(std::span<const std::uint8_t> bytes);

    // The number of bytes received (0 to buffer.size()), placed from the start of buffer; 0 also
    // on every failure. Returns when the buffer is full or the port's time-out has passed; bytes
    // behind those received keep their earlier values.
    std::size_t CommRead(std::span<std::uint8_t> buffer);

    // Drops everything pending in both directions; false on a closed port.
    bool CommPurge();

    // Raises or drops DTR; false on a closed port or a refused change. A device without modem
    // lines (a pseudo-terminal) gets the hang-up instead: output speed 0 drops DTR, the
    // adapter's speed raises it.
    bool CommSetDtr(bool on);

    bool IsOpen() const { return m_handle != platform::kNoPort; }

    // Why the last open failed; reason None after a successful open.
    const CommOpenError& LastOpenFailure() const { return m_lastOpen; }

    // True while the port holds a kernel console open. Only a port named explicitly (a COMn
    // variable or a path) can be one; front ends warn about it.
    bool IsConsole() const { return IsOpen() && m_console; }

    // The lock file the last open could not take (a stale one it could not remove, or none that
    // could be made); file empty where none. The port is then held without a lock of its own,
    // and front ends say so.
    const CommStaleLock& StaleLock() const { return m_staleLock; }

    // When the device of the last successful open was opened. The board sees DTR from then on,
    // so a pause before the pulse counts from here: the open's own checks take nothing from it.
    std::chrono::steady_clock::time_point OpenedAt() const { return m_openedAt; }

    // errno of the last transfer when it failed because the device failed or vanished (EIO after
    // an unplug, for instance); 0 when it ended normally or by its time-out, so that a gone
    // device can be told apart from a silent one. 0 on a closed port.
    int LastTransferError() const { return m_lastTransferError; }

  private:
    // The open's steps on the device, each failure undoing the steps before it.
    bool CommInitPort(const std::string& devicePath);
    // DTR down, purge, the device given back as it was, the lock removed, whatever the state.
    void CommShutPort();
    bool Fail(CommOpenError error);
    bool FailHeld(platform::PortHandle port, bool exclusive, CommOpenError error);

    platform::PortHandle m_handle = platform::kNoPort;
    platform::SavedSettings m_saved;   // the device's settings before the open
    std::filesystem::path m_lockFile;  // the UUCP lock held while open, empty where none
    CommOpenError m_lastOpen;
    CommStaleLock m_staleLock;
    bool m_console = false;
    std::chrono::steady_clock::time_point m_openedAt;
    int m_lastTransferError = 0;
};

}  // namespace vorn
