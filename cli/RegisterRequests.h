// get, set and dump as their words ask for them, and the operands they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandWords.h"
#include "cli/DeviceAddress.h"

namespace vorn::cli {

inline constexpr std::uint8_t kLastRegister = 0xFF;

enum class GetMode : std::uint8_t {
    Byte,           // b: register write, repeated start, one byte read
    Word,           // w: the same with two bytes, low byte first
    WriteThenRead,  // c: register write and stop, then a transaction of its own for the read
    Block,          // i: register write, repeated start, length bytes read (i2c block read)
    SmbusBlock,     // s: the same, the device's first byte giving the count (SMBus block read)
};

inline constexpr std::size_t kMaxBlockLength = 32;  // an SMBus block, as i2cget and i2cset take

struct GetRequest {
    DeviceAddress device;
    std::optional<std::uint8_t> reg;  // none: receive byte, from wherever the device points
    GetMode mode = GetMode::Byte;
    std::size_t length = kMaxBlockLength;  // bytes of a block read
    bool pec = false;                      // a mode with p: SMBus's PEC byte read and checked
    bool operator==(const GetRequest&) const = default;
};

enum class SetMode : std::uint8_t {
    Register,    // b or w (word): REG, then the value
    Block,       // i: REG, then every value (i2c block write)
    SendByte,    // no REG, or c: the value (REG) alone after the address (i2cset's short write)
    SmbusBlock,  // s: REG, the count of the values, the values (SMBus block write)
};

struct SetRequest {
    DeviceAddress device;
    std::uint8_t reg = 0;
    std::uint16_t value = 0;
    bool word = false;      // w: two bytes, low byte first
    bool readBack = false;  // -r
    SetMode mode = SetMode::Register;
    std::vector<std::uint8_t> block{};  // the values of a block write
    std::optional<std::uint16_t> mask{};  // -m: only these bits change; the rest are read first
    bool pec = false;                     // a mode with p: SMBus's PEC byte after the data
    bool operator==(const SetRequest&) const = default;
};

enum class DumpMode : std::uint8_t {
    Byte,         // b: a read-byte transaction per register
    Word,         // w: a read-word transaction per register, eight words a row
    Block,        // i: i2c block reads of up to 32 registers
    Consecutive,  // c: FIRST written alone, then a receive byte per register (auto-increment)
    EvenWord,     // W: a read-word transaction per even register, shown as bytes
};

struct DumpRequest {
    DeviceAddress device;
    std::uint8_t first = 0;
    std::uint8_t last = kLastRegister;
    bool sequential = false;  // -s: one sequential read instead of one transaction per register
    DumpMode mode = DumpMode::Byte;
    bool pec = false;  // a mode with p: every transaction's PEC byte read and checked
    bool operator==(const DumpRequest&) const = default;
};

// The flags each command knows besides --ten-bit. -f is taken as the Linux I2C tools take it
// and does nothing: no kernel driver holds a device on the board's bus.
inline constexpr char kGetFlags[] = "yaf";
inline constexpr char kSetFlags[] = "yarmf";
inline constexpr char kDumpFlags[] = "yasrf";

// A MODE word as the Linux I2C tools spell it: a letter, and p after it for PEC.
struct ModeWord {
    char letter = 0;
    bool pec = false;
};

// Each throws UsageError naming the command and the bad operand.
// The address operand (the first) in the range the flags give: -a, --ten-bit or the common one.
DeviceAddress ParseAddressOperand(std::string_view command, const CommandWords& words);
// A register number 0..0xff; what names it in the message ("register", "FIRST").
std::uint8_t ParseRegister(std::string_view command, std::string_view what, const std::string& text);
// text as a MODE: one of the letters in modes, perhaps followed by p where the letter is in
// pecModes. listing names the modes for the refusal ("b byte, w word, ...").
ModeWord ParseMode(std::string_view command, const std::string& text, std::string_view modes,
                   std::string_view pecModes, std::string_view listing);
// PEC covers 7-bit address bytes only: refuses it with --ten-bit.
void CheckPecAddress(std::string_view command, const DeviceAddress& device, bool pec);
// least..most operands, else "missing operands" / "too many operands" with the usage.
void CheckCount(std::string_view command, const CommandWords& words, std::size_t least,
                std::size_t most, std::string_view usage);

}  // namespace vorn::cli
