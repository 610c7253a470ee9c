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
};

inline constexpr std::size_t kMaxBlockLength = 32;  // an SMBus block, as i2cget and i2cset take

struct GetRequest {
    DeviceAddress device;
    std::optional<std::uint8_t> reg;  // none: receive byte, from wherever the device points
    GetMode mode = GetMode::Byte;
    std::size_t length = kMaxBlockLength;  // bytes of a block read
    bool operator==(const GetRequest&) const = default;
};

enum class SetMode : std::uint8_t {
    Register,  // b or w (word): REG, then the value
    Block,     // i: REG, then every value (i2c block write)
    SendByte,  // no REG: the value alone after the address (i2cset's short form)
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
    bool operator==(const SetRequest&) const = default;
};

enum class DumpMode : std::uint8_t {
    Byte,   // b: a read-byte transaction per register
    Word,   // w: a read-word transaction per register, eight words a row
    Block,  // i: i2c block reads of up to 32 registers
};

struct DumpRequest {
    DeviceAddress device;
    std::uint8_t first = 0;
    std::uint8_t last = kLastRegister;
    bool sequential = false;  // -s: one sequential read instead of one transaction per register
    DumpMode mode = DumpMode::Byte;
    bool operator==(const DumpRequest&) const = default;
};

// The flags each command knows besides --ten-bit.
inline constexpr char kGetFlags[] = "ya";
inline constexpr char kSetFlags[] = "yarm";
inline constexpr char kDumpFlags[] = "yasr";

// Each throws UsageError naming the command and the bad operand.
// The address operand (the first) in the range the flags give: -a, --ten-bit or the common one.
DeviceAddress ParseAddressOperand(std::string_view command, const CommandWords& words);
// A register number 0..0xff; what names it in the message ("register", "FIRST").
std::uint8_t ParseRegister(std::string_view command, std::string_view what, const std::string& text);
// least..most operands, else "missing operands" / "too many operands" with the usage.
void CheckCount(std::string_view command, const CommandWords& words, std::size_t least,
                std::size_t most, std::string_view usage);

}  // namespace vorn::cli
