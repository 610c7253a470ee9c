// One transaction on the bus built step by step, with the first failure kept by the name of its
// step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandContext.h"
#include "cli/DeviceAddress.h"

namespace vorn::cli {

struct StepFailure {
    std::string step;        // "address byte 0xa3", "register 0x10", "stop", ...
    std::string why;         // "not acknowledged (status 0xe1)", "no reply", ...
    bool refused = false;    // the board answered in full: the byte was not acknowledged
    bool atAddress = false;  // the failing step was an address byte
};

// Every step looks for a pending signal first and does nothing once one came. A step that
// fails (or is interrupted) returns false; the caller then ends the transaction with Abandon.
class BusTransaction {
  public:
    explicit BusTransaction(const CommandContext& context) : m_context(context) {}

    // A start, or a repeated start while the transaction is open.
    bool Start();
    // The address phase after a start. A 10-bit read sends 11110xx0, the low byte, a repeated
    // start and 11110xx1, or 11110xx1 alone when this device was the last one addressed.
    bool Address(const DeviceAddress& device, bool read);
    bool Write(std::uint8_t byte, const std::string& step);
    // last: not acknowledged, so that the device lets go of the data line.
    bool Read(std::uint8_t& byte, bool last, const std::string& step);
    // The stop that ends the transaction; it is owed no longer, whatever its outcome.
    bool Stop();

    // Reports the failure as "vorn-cli: <where>: <step>: <why>" unless a signal ended the
    // transaction, releases the bus with a stop when one is owed, and returns the exit status.
    int Abandon(std::string_view command, std::string_view where = {});
    // The stop that releases the bus after a failure, when one is owed; false when it failed.
    // Says nothing: callers that go on after a failure tally instead.
    bool Release();

    const StepFailure& Failure() const { return m_failure; }
    int Signal() const { return m_signal; }

  private:
    bool Interrupted();
    bool Fail(std::string step, bool wasWrite);
    bool WriteAddressByte(std::uint8_t byte, const char* kind);

    const CommandContext& m_context;
    bool m_open = false;  // a start went out (perhaps only partly) and no stop since
    // The 10-bit device addressed in full since the stop: it answers 11110xx1 alone.
    std::optional<std::uint16_t> m_tenBitAddressed;
    StepFailure m_failure;
    int m_signal = 0;
};

}  // namespace vorn::cli
