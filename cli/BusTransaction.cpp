// Start, address phase, data, stop, each judged and named for the message about a failure.
#include "cli/BusTransaction.h"

#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {

// Runs one I2C transaction step by step: Start, Address, Write or Read, then Stop, or Abandon once
// a step returned false. The steps ask here first, and a signal once seen stays in m_signal, so
// later steps refuse as well and Abandon takes the exit status from it. m_open remembers that a
// stop is owed and m_tenBitAddressed which device may be read with the short address; Stop and
// Release clear both. Release does not ask for signals, so an interrupted transaction can still
// free the bus.
bool BusTransaction::Interrupted() {
    if (m_signal == 0) {
        m_signal = m_context.pendingSignal();
    }
    return m_signal != 0;
}

bool BusTransaction::Fail(std::string step, bool wasWrite) {
    // Put into words now, because the next exchange, such as the releasing stop, replaces this
    // record.
    const ExchangeRecord& exchange = m_context.bus.LastExchange();
    m_failure = {};
    m_failure.step = std::move(step);
    m_failure.refused = wasWrite && GotCompleteReply(exchange);
    // For a byte the master wrote, a complete reply with a bad status means no acknowledge.
    m_failure.why = m_failure.refused
                        ? "not acknowledged (status " + CHexByte(ReplyStatus(exchange)) + ")"
                        : DescribeFailure(exchange);
    return false;
}

bool BusTransaction::Start() {
    if (Interrupted()) {
        return false;
    }
    // Chosen before m_open is set, or the first start would be called a repeated one.
    const char* name = m_open ? "repeated start" : "start";
    // Even a start that failed may have reached the bus: from here on a stop is owed.
    m_open = true;
    return m_context.bus.SendStart() || Fail(name, false);
}

bool BusTransaction::WriteAddressByte(std::uint8_t byte, const char* kind) {
    if (Write(byte, std::string(kind) + "address byte " + CHexByte(byte))) {
        return true;
    }
    // Set after Write, since Fail resets the whole failure record.
    m_failure.atAddress = true;
    return false;
}

bool BusTransaction::Address(const DeviceAddress& device, bool read) {
    if (!device.tenBit) {
        m_tenBitAddressed.reset();
        return WriteAddressByte(AddressByte7(device.value, read), "");
    }
    constexpr const char* kTenBit = "10-bit ";
    // An empty optional differs from any value, so a device not yet addressed gets the full
    // sequence. Reading 0x2a5 sends 0xf4, 0xa5, a repeated start and 0xf5.
    if (!read || m_tenBitAddressed != device.value) {
        // Forgotten before the two bytes go out, so a failure between them leaves no device marked
        // as addressed.
        m_tenBitAddressed.reset();
        if (!WriteAddressByte(TenBitFirstByte(device.value, false), kTenBit) ||
            !WriteAddressByte(TenBitLowByte(device.value), kTenBit)) {
            return false;
        }
        m_tenBitAddressed = device.value;
        if (!read) {
            return true;
        }
        if (!Start()) {
            return false;
        }
    }
    return WriteAddressByte(TenBitFirstByte(device.value, true), kTenBit);
}

bool BusTransaction::Write(std::uint8_t byte, const std::string& step) {
    if (Interrupted()) {
        return false;
    }
    return m_context.bus.WriteByte(byte) || Fail(step, true);
}

bool BusTransaction::Read(std::uint8_t& byte, bool last, const std::string& step) {
    if (Interrupted()) {
        return false;
    }
    return m_context.bus.ReadByte(byte, last ? protocol::kNack : protocol::kAck) ||
           Fail(step, false);
}

bool BusTransaction::Stop() {
    if (Interrupted()) {
        return false;
    }
    // Cleared before sending, so Abandon does not repeat a stop that failed; an interrupted one
    // returned above and is still owed.
    m_open = false;
    m_tenBitAddressed.reset();
    return m_context.bus.SendStop() || Fail("stop", false);
}

bool BusTransaction::Release() {
    if (!m_open) {
        return true;
    }
    m_open = false;
    m_tenBitAddressed.reset();
    // Does not go through Fail, so the failure that led here stays readable.
    return m_context.bus.SendStop();
}

int BusTransaction::Abandon(std::string_view command, std::string_view where) {
    if (m_signal == 0) {
        ErrorLine(m_context) << command << ": ";
        if (!where.empty()) {
            m_context.err << where << ": ";
        }
        m_context.err << m_failure.step << ": " << m_failure.why << '\n';
    }
    if (!Release()) {
        ErrorLine(m_context) << command << ": stop (to release the bus): "
                             << DescribeFailure(m_context.bus.LastExchange()) << '\n';
    }
    return m_signal != 0 ? kExitSignalBase + m_signal : kExitBusFailure;
}

}  // namespace vorn::cli
