// Operating-system access to one serial device: the only unit that knows termios, ioctl, poll,
// flock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vorn::platform {

using PortHandle = int;
// A closed port. Descriptor 0 is a real file (stdin), so "closed" needs a value of its own.
inline constexpr PortHandle kNoPort = -1;

// Why a device could not be opened for the adapter's exclusive use.
enum class OpenFailure : std::uint8_t {
    None,
    NameTooLong,       // the port name exceeds what the report buffers hold
    Missing,           // no such device
    Busy,              // another process holds it
    PermissionDenied,  // no read/write access to the device
    NotATerminal,      // the path opens but is no serial device
    SettingsRefused,   // the device did not keep the adapter's line settings
    Other,
};

struct OpenResult {
    PortHandle handle = kNoPort;
    OpenFailure failure = OpenFailure::None;
    int sysError = 0;  // errno of the failing call, 0 where none
};

// Opens the device non-blocking for exclusive use (TIOCEXCL and an flock held while it is open).
OpenResult OpenExclusive(const char* devicePath);

// Puts the line into the adapter's settings, 57600 8N1 raw without flow control, changing no other
// bit; true only when reading the settings back shows that the device kept them.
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
    bool failed = false;    // the device failed or vanished (as opposed to a plain time-out)
};

// Writes n bytes, giving up when the time-out has passed. Ends the moment the last byte is taken.
TransferResult WriteWithin(PortHandle port, const std::uint8_t* data, std::size_t n,
                           std::chrono::milliseconds timeout);

// Reads up to n bytes into data, from its start; ends the moment the n-th byte is in or when the
// time-out has passed. Bytes of data behind those received are left untouched.
TransferResult ReadWithin(PortHandle port, std::uint8_t* data, std::size_t n,
                          std::chrono::milliseconds timeout);

void Close(PortHandle port);

}  // namespace vorn::platform
