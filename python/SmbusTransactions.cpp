// The SMBus calls on the shared bus transactions; failures turned into errno, the bus released.
#include "python/SmbusTransactions.h"

#include <string>

#include "transaction/BusTransaction.h"
#include "transaction/RegisterOps.h"
#include "transaction/Transfer.h"

namespace vorn::python {
namespace {

using transaction::BusTransaction;
using transaction::DeviceAddress;

DeviceAddress Device7(std::uint8_t address) {
    return {address, false};
}

// The outcome of a transaction that went through (ok) or stopped; after a failure or an
// interruption the bus is released. where names the part that failed ("message 2"), if any.
Outcome Finish(BusTransaction& bus, bool ok, const std::string& where = {}) {
    if (ok) {
        return std::nullopt;
    }
    Outcome failure;
    if (!bus.WasInterrupted()) {
        failure = FailureOf(bus.Failure(), where);
    }
    bus.Release();
    return failure;
}

}  // namespace

Outcome Quick(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address) {
    BusTransaction bus(adapter, interrupted);
    // A write of no bytes: the address alone.
    const transaction::Message probe{false, Device7(address), 0, {}};
    return Finish(bus, transaction::Transfer(bus, {&probe, 1}).ok);
}

Outcome ReadData(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address,
                 std::optional<std::uint8_t> reg, std::size_t count,
                 std::vector<std::uint8_t>& bytes) {
    BusTransaction bus(adapter, interrupted);
    return Finish(bus, transaction::ReadRegister(bus, Device7(address), reg, count, bytes));
}

Outcome WriteData(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address,
                  std::uint8_t first, std::span<const std::uint8_t> rest) {
    BusTransaction bus(adapter, interrupted);
    return Finish(bus, transaction::WriteRegister(bus, Device7(address), first, rest));
}

Outcome Transfer(CBusAdapter& adapter, const Interrupted& interrupted,
                 std::span<I2cMsg*> messages) {
    std::vector<transaction::Message> plan;
    plan.reserve(messages.size());
    for (const I2cMsg* message : messages) {
        const DeviceAddress device{message->addr, (message->flags & kFlagTenBit) != 0};
        plan.push_back({message->IsRead(), device, message->data.size(),
                        message->IsRead() ? std::vector<std::uint8_t>{} : message->data});
    }
    BusTransaction bus(adapter, interrupted);
    const transaction::TransferResult result = transaction::Transfer(bus, plan);
    // Read messages get their bytes in order, as far as the transfer went.
    std::size_t read = 0;
    for (I2cMsg* message : messages) {
        if (message->IsRead() && read < result.reads.size()) {
            message->data = result.reads[read++];
        }
    }
    const std::string where =
        result.failedMessage ? "message " + std::to_string(*result.failedMessage + 1) : "";
    return Finish(bus, result.ok, where);
}

}  // namespace vorn::python
