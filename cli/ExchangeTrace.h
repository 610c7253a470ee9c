// One adapter exchange as a line of text: what went out, what came back, how long, the verdict.
#pragma once

#include <string>

#include "adapter/BusAdapter.h"

namespace vorn::cli {

// "start", "write a0", "read-ack", "read-nack", "stop", "reset".
std::string OperationName(const ExchangeRecord& exchange);
// The bytes that arrived in time, "5a b2", or "none".
std::string ReceivedText(const ExchangeRecord& exchange);
// "ok", the byte read ("5a"), "not acknowledged (status 0xe1)", "no reply", "wrong status 0xb1".
std::string Verdict(const ExchangeRecord& exchange);
// "a1 a0 -> b1     0.6 ms  write a0: ok", with "(line settled first)" after an exchange that
// had to wait for a doubtful one's late bytes; no newline.
std::string TraceLine(const ExchangeRecord& exchange);

}  // namespace vorn::cli
