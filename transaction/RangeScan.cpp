// The range scan's probes, in lockstep or ahead of their replies, and its tallies.
#include "transaction/RangeScan.h"

#include <span>
#include <utility>

#include "transaction/DeviceAddress.h"
#include "transaction/StepFailure.h"

namespace vorn::transaction {
namespace {

constexpr QueuedCommand kStartCommand{protocol::kCmdStart, protocol::kNoArgument};
constexpr QueuedCommand kStopCommand{protocol::kCmdStop, protocol::kNoArgument};

void Count(bool failed, const ExchangeRecord& exchange, ProbeFailures& failures) {
    if (failed && failures.count++ == 0) {
        failures.first = exchange;
    }
}

class Scanner {
  public:
    Scanner(CBusAdapter& bus, const RangeScanRequest& request, RangeScanResult& result)
        : m_bus(bus), m_request(request), m_result(result) {}

    void Probe(unsigned address) {
        const AddressProbe probe = MakeProbe(address);
        Count(!probe.start.succeeded, probe.start, m_result.startFailures);
        Count(!probe.stop.succeeded, probe.stop, m_result.stopFailures);
        m_result.watch.Add(probe);
        m_result.probes.push_back(probe);
    }

    // A start sent ahead for a probe the scan did not make: the bus is given back.
    void GiveBackAheadStart() {
        if (std::exchange(m_aheadStart, std::nullopt)) {
            m_bus.SendStop();
            Observed();
        }
    }

  private:
    void Observed() {
        if (m_request.observer) {
            m_request.observer(m_bus.LastExchange());
        }
    }

    // A start that found the bus held by a device left sending: the bus is reset, once in the
    // scan, and the probe is made again. True when it is to be made again.
    bool FreedHeldBus(const ExchangeRecord& start) {
        if (m_heldBusReset || !StartFoundBusHeld(start)) {
            return false;
        }
        m_heldBusReset = true;
        m_bus.ResetBus();
        Observed();
        return true;
    }

    // With the window open, the commands that need no reply before them go out together; each
    // record is told to the observer as it is judged, in order.
    std::vector<ExchangeRecord> RunAhead(std::span<const QueuedCommand> commands) {
        std::vector<ExchangeRecord> records = m_bus.RunAhead(commands);
        if (m_request.observer) {
            for (const ExchangeRecord& record : records) {
                m_request.observer(record);
            }
        }
        return records;
    }

    // The windowed probe, write or read: the start (sent ahead with the probe before, or now) is
    // judged before anything follows it, so that a held bus is reset and the probe made again as
    // in lockstep; a read probe's address byte is judged before the read it decides. The stop and
    // the next probe's start (withNext) go out without waiting: the stop follows whatever came
    // before it. Empty when the window fell back: the probe is then made again in lockstep.
    std::optional<AddressProbe> ProbeAhead(std::uint8_t addressByte, bool read, bool withNext) {
        AddressProbe probe;
        probe.address = addressByte;
        if (m_aheadStart) {
            probe.start = *std::exchange(m_aheadStart, std::nullopt);
        } else {
            const std::vector<ExchangeRecord> started = RunAhead({&kStartCommand, 1});
            if (started.empty()) {
                return std::nullopt;
            }
            probe.start = started.front();
        }
        if (FreedHeldBus(probe.start)) {
            return std::nullopt;  // made again, in the window if it is still open
        }
        std::vector<QueuedCommand> commands{{protocol::kCmdWrite, addressByte}};
        if (read) {
            const std::vector<ExchangeRecord> addressed = RunAhead(commands);
            if (addressed.empty()) {
                return std::nullopt;
            }
            probe.addressByte = addressed.front();
            commands.clear();
            if (probe.addressByte.succeeded) {
                commands.push_back({protocol::kCmdRead, protocol::kNack});
            }
        }
        const std::size_t stopAt = commands.size();
        commands.push_back(kStopCommand);
        if (withNext) {
            commands.push_back(kStartCommand);
        }
        const std::vector<ExchangeRecord> records = RunAhead(commands);
        if (records.size() <= stopAt) {
            return std::nullopt;
        }
        if (read && stopAt == 1) {
            Count(!records.front().succeeded, records.front(), m_result.readFailures);
        } else if (!read) {
            probe.addressByte = records.front();
        }
        probe.stop = records[stopAt];
        if (records.size() > stopAt + 1) {
            m_aheadStart = records.back();
        }
        return probe;
    }

    // The read probe: start, the read address and, where a device acknowledged it, one byte
    // read with NACK, so that the device lets go of the data line before the stop.
    AddressProbe ProbeWithRead(std::uint8_t addressByte) {
        AddressProbe probe;
        probe.address = addressByte;
        m_bus.SendStart();
        probe.start = m_bus.LastExchange();
        Observed();
        if (FreedHeldBus(probe.start)) {
            return ProbeWithRead(addressByte);
        }
        const bool acknowledged = m_bus.WriteByte(addressByte);
        probe.addressByte = m_bus.LastExchange();
        Observed();
        if (acknowledged) {
            std::uint8_t byte = 0;
            Count(!m_bus.ReadByte(byte, protocol::kNack), m_bus.LastExchange(),
                  m_result.readFailures);
            Observed();
        }
        m_bus.SendStop();
        probe.stop = m_bus.LastExchange();
        Observed();
        return probe;
    }

    // The write probe: the dialog's, start, the write address, stop.
    AddressProbe ProbeWithWrite(std::uint8_t addressByte) {
        AddressProbe probe = ProbeAddress(m_bus, addressByte);
        if (m_request.observer) {
            for (const ExchangeRecord* exchange : {&probe.start, &probe.addressByte, &probe.stop}) {
                m_request.observer(*exchange);
            }
        }
        if (FreedHeldBus(probe.start)) {
            return ProbeWithWrite(addressByte);
        }
        return probe;
    }

    AddressProbe MakeProbe(unsigned address) {
        const bool read = m_request.readAt && m_request.readAt(address);
        const std::uint8_t addressByte = AddressByte7(static_cast<std::uint16_t>(address), read);
        while (m_bus.Windowed()) {
            const bool held = m_heldBusReset;
            if (std::optional<AddressProbe> probe =
                    ProbeAhead(addressByte, read, address < m_request.last)) {
                return *probe;
            }
            if (held == m_heldBusReset) {
                break;  // the window fell back
            }
        }
        return read ? ProbeWithRead(addressByte) : ProbeWithWrite(addressByte);
    }

    CBusAdapter& m_bus;
    const RangeScanRequest& m_request;
    RangeScanResult& m_result;
    bool m_heldBusReset = false;
    // Windowed: the next probe's start, sent with this probe's stop and answered.
    std::optional<ExchangeRecord> m_aheadStart;
};

}  // namespace

RangeScanResult ScanRange(CBusAdapter& bus, const RangeScanRequest& request) {
    RangeScanResult result;
    Scanner scanner(bus, request, result);
    for (unsigned address = request.first; address <= request.last; ++address) {
        if (const int signal = request.pendingSignal ? request.pendingSignal() : 0) {
            result.signal = signal;
            return result;
        }
        // A device that is gone (unplugged) ends the scan at once.
        if (bus.LastExchange().sysError != 0) {
            result.deviceGone = true;
            return result;
        }
        if (result.watch.AdapterStopped()) {
            result.stoppedAt = address;
            break;
        }
        scanner.Probe(address);
    }
    scanner.GiveBackAheadStart();
    return result;
}

}  // namespace vorn::transaction
