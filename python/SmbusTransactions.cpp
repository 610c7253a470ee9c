// The SMBus calls on the shared bus transactions; failures turned into errno, the bus released.
#include "python/SmbusTransactions.h"

#include <ostream>
#include <string>

#include "cli/BusTransaction.h"
#include "cli/RegisterOps.h"

namespace vorn::python {
namespace {

cli::DeviceAddress Device7(std::uint8_t address) {
    return {address, false};
}

cli::DeviceAddress DeviceOf(const I2cMsg& message) {
    return {message.addr, (message.flags & kFlagTenBit) != 0};
}

// One transaction with the interruption check of the session and no printing.
class Transaction {
  public:
    Transaction(CBusAdapter& adapter, const Interrupted& interrupted)
        : m_context{adapter, m_silent, m_silent,
                    [&interrupted] { return interrupted() ? 1 : 0; }},
          m_bus(m_context) {}

    cli::BusTransaction& Bus() { return m_bus; }

    // The outcome of a transaction whose steps returned ok; after a failure the bus is released.
    // where names the part of the transfer that failed ("message 2"), when there are parts.
    Outcome Finish(bool ok, const std::string& where = {}) {
        if (ok) {
            return std::nullopt;
        }
        Outcome failure;
        if (m_bus.Signal() == 0) {
            const cli::StepFailure& step = m_bus.Failure();
            failure = FailureOf(m_context.bus.LastExchange(), step.refused,
                                where.empty() ? step.step : where + ": " + step.step);
        }
        m_bus.Release();
        return failure;
    }

  private:
    std::ostream m_silent{nullptr};
    cli::CommandContext m_context;
    cli::BusTransaction m_bus;
};

}  // namespace

Outcome Quick(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address) {
    Transaction transaction(adapter, interrupted);
    cli::BusTransaction& bus = transaction.Bus();
    return transaction.Finish(bus.Start() && bus.Address(Device7(address), false) && bus.Stop());
}

Outcome ReadData(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address,
                 std::optional<std::uint8_t> reg, std::size_t count,
                 std::vector<std::uint8_t>& bytes) {
    Transaction transaction(adapter, interrupted);
    return transaction.Finish(
        cli::ReadRegister(transaction.Bus(), Device7(address), reg, count, bytes));
}

Outcome WriteData(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address,
                  std::uint8_t first, std::span<const std::uint8_t> rest) {
    Transaction transaction(adapter, interrupted);
    return transaction.Finish(cli::WriteRegister(transaction.Bus(), Device7(address), first, rest));
}

Outcome Transfer(CBusAdapter& adapter, const Interrupted& interrupted,
                 std::span<I2cMsg*> messages) {
    Transaction transaction(adapter, interrupted);
    cli::BusTransaction& bus = transaction.Bus();
    for (std::size_t index = 0; index < messages.size(); ++index) {
        I2cMsg& message = *messages[index];
        const std::string where = "message " + std::to_string(index + 1);
        if (!bus.Start() || !bus.Address(DeviceOf(message), message.IsRead())) {
            return transaction.Finish(false, where);
        }
        for (std::size_t i = 0; i < message.data.size(); ++i) {
            const std::string step = "byte " + std::to_string(i + 1);
            const bool ok = message.IsRead()
                                ? bus.Read(message.data[i], i + 1 == message.data.size(), step)
                                : bus.Write(message.data[i], step);
            if (!ok) {
                return transaction.Finish(false, where);
            }
        }
    }
    return transaction.Finish(bus.Stop());
}

}  // namespace vorn::python
