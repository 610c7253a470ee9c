// The port's time-outs and the longer waits of its callers, per transfer of n bytes.
#pragma once

#include <chrono>
#include <cstdint>

namespace vorn {

inline constexpr std::chrono::milliseconds kCommPerByte{20};
inline constexpr std::chrono::milliseconds kCommPortConstant{40};
inline constexpr std::chrono::milliseconds kCommCallerExtra{20};

// The port itself ends a transfer of n bytes after this long, with whatever was moved so far.
constexpr std::chrono::milliseconds CommPortTimeout(std::int32_t n) {
    return kCommPerByte * n + kCommPortConstant;
}

// The longest a caller of CommWrite or CommRead is held for n bytes.
constexpr std::chrono::milliseconds CommCallerWait(std::int32_t n) {
    return CommPortTimeout(n) + kCommCallerExtra;
}

}  // namespace vorn
