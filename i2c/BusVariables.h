// The variables through which vorn-i2c tells its command's preload library where the board is.
#pragma once

namespace vorn::i2c {

// The bus number N: the library takes /dev/i2c-N and /dev/i2c/N. Unset or not a number: the
// library takes nothing.
inline constexpr const char* kBusVariable = "VORN_I2C_BUS";
// The port the board is on (COMn or a device path); unset or empty: COM1..COM4 in turn.
inline constexpr const char* kPortVariable = "VORN_I2C_PORT";
// How long the first open waits for a board another process holds, in milliseconds; unset,
// empty or not a number: no wait.
inline constexpr const char* kWaitVariable = "VORN_I2C_WAIT_MS";
// The longest --wait, in seconds (as vorn-cli's).
inline constexpr double kMaxWaitSeconds = 86400;
// The highest bus number either takes; i2c-tools' own limit.
inline constexpr unsigned long kMaxBus = 0xFFFFF;

}  // namespace vorn::i2c
