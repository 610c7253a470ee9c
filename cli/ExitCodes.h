// Exit statuses of vorn-cli, as the help text documents them.
#pragma once

namespace vorn::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBusFailure = 1;    // a bus operation failed or got no reply
inline constexpr int kExitOutputLost = 1;    // standard output could not be written
inline constexpr int kExitUsage = 2;         // malformed command line; nothing was sent
inline constexpr int kExitNoAdapter = 3;     // no port answered with the adapter's identification
inline constexpr int kExitSignalBase = 128;  // 128 + the signal that ended the program

}  // namespace vorn::cli
