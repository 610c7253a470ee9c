// What a virtual adapter board simulates: its devices, its identification, pacing and faults.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/BoardProtocol.h"
#include "sim/KindSettings.h"

namespace vorn::sim {

// A device kind by its word ("eeprom"): sim/DeviceKinds.h lists them.
using DeviceKind = std::string_view;

struct DevicePlacement {
    DeviceKind kind;
    std::uint8_t address;  // 8-bit write address
    friend bool operator==(const DevicePlacement&, const DevicePlacement&) = default;
};

// A device at a 10-bit address, 0x000..0x3ff.
struct TenBitPlacement {
    DeviceKind kind;
    std::uint16_t address;
    friend bool operator==(const TenBitPlacement&, const TenBitPlacement&) = default;
};

inline constexpr std::uint8_t kDefaultEepromAddress = 0xA0;
inline constexpr std::uint8_t kDefaultRtcAddress = 0xD0;
inline constexpr std::uint8_t kDefaultSensorAddress = 0x90;

std::vector<DevicePlacement> DefaultDevices();

// How the board misbehaves when answering commands.
enum class CommandFault {
    None,
    NoReply,      // sends nothing
    WrongStatus,  // the status byte is the success code with its low bit flipped
    Echo,         // sends the command's two bytes back instead of the reply
    Late,         // sends the right reply, but only after lateReply
    FixedReply,   // sends fixedReply instead of the reply
};

// How the board answers the DTR pulse.
enum class IdentFault {
    None,
    Silent,    // sends nothing: a port with no board behind it
    ZeroByte,  // sends a single 0x00
    TooLong,   // sends more than the program reads
};

inline constexpr std::chrono::milliseconds kDefaultLateReply{150};
inline constexpr std::size_t kTooLongIdentLength = 25;
inline constexpr std::uint32_t kDefaultFloodSeed = 1;
// A reply and its burst must reach the program's input as one piece, so that all of the burst
// waits there before the program can purge it. The terminal hands a write on in pieces of at
// most one of its receive buffers (1792 bytes with 4 KiB pages); a burst spread over two could
// still be arriving after the purge that the first piece's reply let the program make.
inline constexpr std::size_t kTerminalPiece = 1024;
inline constexpr std::size_t kMaxFloodBytes = kTerminalPiece - kMaxReplyLength;

struct SimConfig {
    std::vector<DevicePlacement> devices = DefaultDevices();
    std::vector<TenBitPlacement> tenBitDevices;  // none by default
    std::vector<std::uint8_t> ident{std::begin(kDefaultIdent), std::end(kDefaultIdent) - 1};
    IdentFault identFault = IdentFault::None;
    CommandFault commandFault = CommandFault::None;
    // Command codes the command fault applies to; empty means every command.
    std::set<std::uint8_t> faultCodes;
    // Which of the commands that faultCodes selects (all commands when it is empty) the fault
    // hits, counted from 1: {2} with faultCodes {a1} is the second write. Empty: every one.
    std::set<unsigned> faultAt;
    std::chrono::milliseconds lateReply = kDefaultLateReply;
    Reply fixedReply;
    // After the identification and after every reply, this many random bytes follow at once:
    // input that is stale by the program's next command, which must purge it. 0: none.
    std::size_t floodBytes = 0;
    std::uint32_t floodSeed = kDefaultFloodSeed;
    // The data line, once a device left sending holds it, stays held after a bus reset too:
    // every start fails from then on.
    bool stuckBus = false;
    // Answer this many commands, then close the board's side when the next one arrives.
    std::optional<unsigned> disconnectAfter;
    // Each byte costs its time at 57600 baud, in each direction on its own (a UART is full
    // duplex): a command and the reply to the one before it cross on the line.
    bool pace = false;
    // A reply leaves no earlier than this long after its command arrived (a USB converter's
    // latency, which a real line adds to every turnaround). 0: none.
    std::chrono::microseconds turnaround{0};
    // The board's input buffer: of the bytes that arrive while it is busy with a command (one
    // write's bytes beyond its first command), it keeps this many and loses the rest. None:
    // it keeps them all.
    std::optional<std::size_t> rxBuffer;
    // Each device kind's own settings (the EEPROM's write cycle, the sensor's temperature),
    // declared beside the kind and set by the options it registers.
    KindSettings kindSettings;
    std::optional<std::string> logPath;
    std::optional<std::string> linkPath;
    // Notice opens and closes through inotify where it works; false: from the master's hang-up
    // flag alone, as on a system without inotify.
    bool watchSlaveNode = true;
    // Keep the log in memory for LogLines(); a long-running program turns this off.
    bool keepLog = true;
};

// The identification bytes the board sends for this configuration (empty: none).
std::vector<std::uint8_t> IdentBytes(const SimConfig& config);

}  // namespace vorn::sim
