// One transfer: (repeated) start, address byte, data, ..., stop; the last byte read of each
// read message is not acknowledged, or the slave would keep driving SDA into the next condition.
#include "cli/TransferCommand.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

constexpr std::uint8_t kReadBit = 0x01;

// Why a byte the master wrote failed: a complete reply with a bad status means no acknowledge.
std::string DescribeWriteFailure(const ExchangeRecord& exchange) {
    if (GotCompleteReply(exchange)) {
        return "not acknowledged (status " + CHexByte(ReplyStatus(exchange)) + ")";
    }
    return DescribeFailure(exchange);
}

std::string FormatReadLine(const std::vector<std::uint8_t>& bytes) {
    std::string line;
    for (std::uint8_t byte : bytes) {
        if (!line.empty()) {
            line += ' ';
        }
        line += CHexByte(byte);
    }
    return line;
}

class TransferRun {
  public:
    explicit TransferRun(const CommandContext& context) : m_context(context) {}

    int Run(std::span<const TransferMessage> messages) {
        for (std::size_t index = 0; index < messages.size(); ++index) {
            m_where = "message " + std::to_string(index + 1) + " (" + messages[index].text + ")";
            if (!RunMessage(messages[index], index == 0)) {
                return Abandon();
            }
        }
        if (Interrupted()) {
            return Abandon();
        }
        if (!m_context.bus.SendStop()) {
            ErrorLine(m_context) << "transfer: stop: "
                                 << DescribeFailure(m_context.bus.LastExchange()) << '\n';
            return kExitBusFailure;
        }
        return kExitOk;
    }

  private:
    bool Interrupted() {
        m_signal = m_context.pendingSignal();
        return m_signal != 0;
    }

    bool Fail(const std::string& step, const std::string& why) {
        ErrorLine(m_context) << "transfer: " << m_where << ": " << step << ": " << why << '\n';
        return false;
    }

    bool RunMessage(const TransferMessage& message, bool first) {
        const char* startName = first ? "start" : "repeated start";
        if (Interrupted()) {
            return false;
        }
        // Even a start that failed may have reached the bus: from here on a stop is owed.
        m_started = true;
        if (!m_context.bus.SendStart()) {
            return Fail(startName, DescribeFailure(m_context.bus.LastExchange()));
        }

        const auto addressByte =
            static_cast<std::uint8_t>(message.address << 1 | (message.read ? kReadBit : 0));
        if (Interrupted()) {
            return false;
        }
        if (!m_context.bus.WriteByte(addressByte)) {
            return Fail("address byte " + CHexByte(addressByte),
                        DescribeWriteFailure(m_context.bus.LastExchange()));
        }
        return message.read ? ReadData(message) : WriteData(message);
    }

    std::string ByteName(std::size_t index, std::size_t count) const {
        return "data byte " + std::to_string(index + 1) + " of " + std::to_string(count);
    }

    bool WriteData(const TransferMessage& message) {
        for (std::size_t i = 0; i < message.data.size(); ++i) {
            if (Interrupted()) {
                return false;
            }
            if (!m_context.bus.WriteByte(message.data[i])) {
                return Fail(
                    ByteName(i, message.data.size()) + " (" + CHexByte(message.data[i]) + ")",
                    DescribeWriteFailure(m_context.bus.LastExchange()));
            }
        }
        return true;
    }

    bool ReadData(const TransferMessage& message) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < message.length; ++i) {
            if (Interrupted()) {
                return false;
            }
            const bool last = i + 1 == message.length;
            std::uint8_t byte = 0;
            if (!m_context.bus.ReadByte(byte, last ? protocol::kNack : protocol::kAck)) {
                return Fail(ByteName(i, message.length),
                            DescribeFailure(m_context.bus.LastExchange()));
            }
            bytes.push_back(byte);
        }
        m_context.out << FormatReadLine(bytes) << '\n';
        return true;
    }

    // After a failure or an interrupt: release the bus if a start was sent, then leave.
    int Abandon() {
        if (m_started && !m_context.bus.SendStop()) {
            ErrorLine(m_context) << "transfer: stop (to release the bus): "
                                 << DescribeFailure(m_context.bus.LastExchange()) << '\n';
        }
        return m_signal != 0 ? kExitSignalBase + m_signal : kExitBusFailure;
    }

    const CommandContext& m_context;
    std::string m_where;
    bool m_started = false;
    int m_signal = 0;
};

}  // namespace

int RunTransfer(const CommandContext& context, std::span<const TransferMessage> messages) {
    return TransferRun(context).Run(messages);
}

}  // namespace vorn::cli
