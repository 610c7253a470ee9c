// A failed step or exchange in words, as every front end reports it.
#pragma once

#include <string>
#include <string_view>

#include "adapter/BusAdapter.h"
#include "transaction/StepFailure.h"

namespace vorn::transaction {

// "address 0x51 (read, byte 0xa3)", "10-bit address 0x2a5 (write, first byte 0xf4)",
// "register 0x10", "data byte 2 of 3 (0x42)", "read", "stop", ...
std::string DescribeStep(const Step& step);
// A start that found the bus held once more after the bus reset.
inline constexpr std::string_view kBusHeldText =
    "the bus is held by a device (reset did not free it)";

// "<step>: <why>", why as "not acknowledged (status 0xe1)", "no reply", ...; kBusHeldText
// alone for a bus still held after its reset.
std::string DescribeStepFailure(const StepFailure& failure);
// What a second end request left of the write message it cut short (BusTransaction::CutShort).
std::string DescribeCut(const Step& step);
// Why the exchange failed: "no reply", "wrong status 0xe1", "incomplete reply (1 of 2 bytes)",
// "reply not trusted (...)", or the serial device gone.
std::string DescribeFailure(const ExchangeRecord& exchange);

}  // namespace vorn::transaction
