// One transfer: (repeated) start, address, data, ..., stop; the last byte read of each read
// message is not acknowledged, or the slave would keep driving SDA into the next condition.
#include "cli/TransferCommand.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/BusTransaction.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

constexpr char kCommand[] = "transfer";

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

std::string ByteName(std::size_t index, std::size_t count) {
    return "data byte " + std::to_string(index + 1) + " of " + std::to_string(count);
}

class TransferRun {
  public:
    explicit TransferRun(const CommandContext& context) : m_context(context), m_bus(context) {}

    int Run(std::span<const TransferMessage> messages) {
        for (std::size_t index = 0; index < messages.size(); ++index) {
            const std::string where =
                "message " + std::to_string(index + 1) + " (" + messages[index].text + ")";
            if (!RunMessage(messages[index])) {
                return m_bus.Abandon(kCommand, where);
            }
        }
        return m_bus.Stop() ? kExitOk : m_bus.Abandon(kCommand);
    }

  private:
    bool RunMessage(const TransferMessage& message) {
        if (!m_bus.Start() || !m_bus.Address(message.address, message.read)) {
            return false;
        }
        return message.read ? ReadData(message) : WriteData(message);
    }

    bool WriteData(const TransferMessage& message) {
        for (std::size_t i = 0; i < message.data.size(); ++i) {
            const std::string name =
                ByteName(i, message.data.size()) + " (" + CHexByte(message.data[i]) + ")";
            if (!m_bus.Write(message.data[i], name)) {
                return false;
            }
        }
        return true;
    }

    bool ReadData(const TransferMessage& message) {
        std::vector<std::uint8_t> bytes(message.length);
        for (std::size_t i = 0; i < message.length; ++i) {
            if (!m_bus.Read(bytes[i], i + 1 == message.length, ByteName(i, message.length))) {
                return false;
            }
        }
        m_context.out << FormatReadLine(bytes) << '\n';
        return true;
    }

    const CommandContext& m_context;
    BusTransaction m_bus;
};

}  // namespace

int RunTransfer(const CommandContext& context, std::span<const TransferMessage> messages) {
    return TransferRun(context).Run(messages);
}

}  // namespace vorn::cli
