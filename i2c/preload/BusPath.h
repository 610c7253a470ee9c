// Which paths are the board's bus in this process: /dev/i2c-N and /dev/i2c/N for the N that
// VORN_I2C_BUS names.
#pragma once

#include <optional>
#include <string>

namespace vorn::i2c {

// The bus number from the variable's text: digits only, at most kMaxBus.
std::optional<unsigned long> ParseBusNumber(const char* text);

// The bus number VORN_I2C_BUS names in this process; nullopt when the library takes nothing.
std::optional<unsigned long> BusNumber();

enum class BusName { None, Bus, Hidden };

// /dev/i2c-N is the bus; /dev/i2c/N, the other name i2c-tools tries first, is Hidden: it looks
// missing, so that a real adapter under that name is never reached instead of the board, and
// i2c-tools goes on to /dev/i2c-N. The names count as the program wrote them (a relative path or
// a symlink to them is another file).
BusName ClassifyPath(const char* path);

}  // namespace vorn::i2c
