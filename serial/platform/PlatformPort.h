// Operating-system access to one serial device: the only unit that knows termios, ioctl, poll,
// flock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vorn::platform {

using PortHandle = int;
// A closed port. Descriptor 0 is a real file (stdin), so "closed" needs a value of its own.
inline constexpr PortHandle kNoPort = -1;

struct OpenResult {
    PortHandle handle = kNoPort;
    int sysError = 0;  // errno of the failed open, 0 on success
};

// Opens the device for reading and writing, non-blocking, never as controlling terminal, on a
// descriptor above the standard streams, closed on exec.
OpenResult OpenDevice(const char* devicePath);

bool IsTerminal(PortHandle port);

// The program's own controlling terminal.
bool IsOwnControllingTerminal(PortHandle port);

// Device numbers, sorted, of the terminals that some process of the machine has as its
// controlling terminal: one pass over every process's /proc/PID/stat, the cost of which grows
// with the number of processes.
using ControllingTerminals = std::vector<std::uint64_t>;
ControllingTerminals ScanControllingTerminals();

// True when the device is one of terminals.
bool IsAmong(PortHandle port, const ControllingTerminals& terminals);

// Takes the device for this process alone: flock, then TIOCEXCL. 0 on success, else the errno
// (EWOULDBLOCK for a lock someone holds, EBUSY where another opener set the exclusive flag). On
// failure the exclusive flag is as it was before: someone else's flag is never cleared.
int TakeExclusive(PortHandle port);

// Clears the exclusive flag: on a pseudo-terminal it would outlive the program and keep every
// later unprivileged opener out.
void GiveUpExclusive(PortHandle port);

// A device's settings as RememberSettings saw them, kept by the port that holds the device (its
// bytes are the platform's own, so that no termios type shows above this layer).
class SavedSettings {
  public:
    bool IsSet() const { return m_set; }

  private:
    friend bool RememberSettings(PortHandle port, SavedSettings& saved);
    friend void RestoreSettings(PortHandle port, SavedSettings& saved);

    std::array<std::byte, 64> m_bytes{};
    bool m_set = false;
};

// Remembers the device's settings in saved so that RestoreSettings can give them back.
bool RememberSettings(PortHandle port, SavedSettings& saved);

// Puts back what RememberSettings saw, and forgets it; nothing when nothing was saved. Where DTR
// was dropped by the hang-up (output speed 0), the output speed stays 0, so the restore does not
// raise DTR again.
void RestoreSettings(PortHandle port, SavedSettings& saved);

// Puts the line into the adapter's settings, 57600 8N1 raw without flow control, with HUPCL so
// that the kernel drops DTR even when the program is killed, changing no other bit; true only
// when reading the settings back shows that the device kept them.
bool ApplyAdapterLineSettings(PortHandle port);

// Asks a USB converter's driver not to hold small replies back; silently does nothing where the
// driver has no such mode.
void RequestLowLatency(PortHandle port);

// Raises or drops DTR. Devices without modem-control lines (a pseudo-terminal) get the POSIX
// hang-up instead: output speed B0 drops DTR, restoring 57600 raises it again.
bool SetDtr(PortHandle port, bool on);

// Raises or drops RTS; false where the device has no such line.
bool SetRts(PortHandle port, bool on);

// Drops everything pending in either direction.
bool Purge(PortHandle port);

struct TransferResult {
    std::size_t count = 0;  // bytes moved before the transfer ended
    int sysError = 0;       // the device failed or vanished (EIO...); 0 for an end or a time-out
};

// Writes n bytes, giving up when the time-out has passed. Ends the moment the last byte is taken.
TransferResult WriteWithin(PortHandle port, const std::uint8_t* data, std::size_t n,
                           std::chrono::milliseconds timeout);

// Reads up to n bytes into data, from its start; ends the moment the n-th byte is in or when the
// time-out has passed. Bytes of data behind those received are left untouched.
TransferResult ReadWithin(PortHandle port, std::uint8_t* data, std::size_t n,
                          std::chrono::milliseconds timeout);

void Close(PortHandle port);

// The UART type TIOCGSERIAL reports for the device (0: no UART); nullopt where it cannot be
// asked. An open that fails with EIO is the kernel's answer for a port without hardware: 0.
std::optional<int> QueryUartType(const std::filesystem::path& devicePath);

}  // namespace vorn::platform
