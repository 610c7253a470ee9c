// A failed step or exchange in words, as every front end reports it.
#pragma once

#include <string>

#include "adapter/BusAdapter.h"
#include "transaction/StepFailure.h"

namespace vorn::transaction {

// "address 0x51 (read, byte 0xa3)", "10-bit address 0x2a5 (write, first byte 0xf4)",
// "register 0x10", "data byte 2 of 3 (0x42)", "read", "stop", ...
std::string DescribeStep(const Step& step);
// "<step>: <why>", why as "not acknowledged (status 0xe1)", "no reply", ...
std::string DescribeStepFailure(const StepFailure& failure);
// Why the exchange failed: "no reply", "wrong status 0xe1", "incomplete reply (1 of 2 bytes)",
// "reply not trusted (...)", or the serial device gone.
std::string DescribeFailure(const ExchangeRecord& exchange);

}  // namespace vorn::transaction
