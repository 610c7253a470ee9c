// The adapter's search, lifetime and command exchanges, all on the one port it holds.
#include "adapter/BusAdapter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "adapter/ExchangeSteps.h"
#include "serial/CommPort.h"
#include "serial/CommSearch.h"
#include "serial/CommWaitLine.h"
#include "serial/PortNames.h"

namespace vorn {
namespace {

// The board needs a moment after the open before it sees the DTR pulse.
constexpr std::chrono::milliseconds kSettleBeforePulse{50};
// Where the open's checks outlast that moment (a host with thousands of processes), the line
// still gets this long between its set-up and the pulse.
constexpr std::chrono::milliseconds kLeastSettleAfterSetUp{10};
constexpr int kPortsSearched = 4;

}  // namespace

CBusAdapter::CBusAdapter() : CBusAdapter(SearchRequest{}) {}

CBusAdapter::CBusAdapter(const char* portName) : CBusAdapter(SearchRequest{portName, {}}) {}

CBusAdapter::CBusAdapter(const SearchRequest& request)
    : m_port(std::make_unique<CommPort>()),
      m_searchPort(request.port),
      m_window(WindowFromEnvironment().window) {
    Search(request.cancelled);
    if (!IsFound() && request.wait.count() > 0) {
        WaitForHeldPort(request);
    }
}

namespace {

bool HeldByAnother(const PortAttempt& attempt) {
    return attempt.outcome == PortOutcome::NotOpened &&
           (attempt.openFailure.reason == CommOpenFailure::Busy ||
            attempt.openFailure.reason == CommOpenFailure::Locked);
}

// How often a waiter looks whether its turn came and the port is free.
constexpr std::chrono::milliseconds kWaitPoll{20};

}  // namespace

void CBusAdapter::WaitForHeldPort(const SearchRequest& request) {
    const auto held = std::find_if(m_attempts.begin(), m_attempts.end(), HeldByAnother);
    if (held == m_attempts.end() || SearchCancelled()) {
        return;
    }
    const auto index = static_cast<std::size_t>(held - m_attempts.begin());
    const std::string name = held->portName;
    const auto deadline = std::chrono::steady_clock::now() + request.wait;
    const CommWaitLine line(held->devicePath);
    while (std::chrono::steady_clock::now() < deadline) {
        if (request.cancelled && request.cancelled()) {
            return;
        }
        if (line.MyTurn()) {
            const CommSearchScope search;
            const bool found = TryPort(name);
            // The port's attempt is the last one made on it.
            m_attempts[index] = std::move(m_attempts.back());
            m_attempts.pop_back();
            if (found || !HeldByAnother(m_attempts[index])) {
                return;
            }
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kWaitPoll, deadline - std::chrono::steady_clock::now()));
    }
}

void CBusAdapter::Search(const std::function<bool()>& cancelled) {
    std::vector<std::string> names;
    if (m_searchPort.empty()) {
        char name[] = "COM1";
        for (int attempt = 0; attempt < kPortsSearched; ++attempt) {
            names.emplace_back(name);
            ++name[sizeof name - 2];  // the port's digit: COM1, COM2, COM3, COM4
        }
    } else {
        names.push_back(m_searchPort);
    }
    // One look at the other sessions' terminals serves every port of the search.
    const CommSearchScope search;
    for (auto name = names.begin(); name != names.end(); ++name) {
        if (cancelled && cancelled()) {
            m_untried.assign(name, names.end());
            break;
        }
        if (TryPort(*name)) {
            break;
        }
    }
}

CBusAdapter::~CBusAdapter() {
    ClosePort();
}

void CBusAdapter::ClosePort() {
    if (m_bPortOpen) {
        m_port->CommClosePort();
    }
    m_bPortOpen = false;
    m_bFound = false;
}

void CBusAdapter::ForgetPortAfterFork() {
    if (m_bPortOpen) {
        m_port->CommForgetPort();
    }
    m_bPortOpen = false;
    m_bFound = false;
}

bool CBusAdapter::SearchAgain(const std::function<bool()>& cancelled) {
    ClosePort();
    m_attempts.clear();
    m_untried.clear();
    m_szIdent[0] = '\0';
    m_identLength = 0;
    m_lastExchange = {};
    m_line = {};
    Search(cancelled);
    return IsFound();
}

bool CBusAdapter::TryPort(const std::string& name) {
    PortAttempt& attempt = m_attempts.emplace_back();
    attempt.portName = name;
    // The name is resolved here once; the port is given the device it designates.
    attempt.devicePath = DevicePathForPort(name);

    m_bFound = false;
    m_bPortOpen = m_port->CommOpenPort(attempt.devicePath);
    if (!m_bPortOpen) {
        attempt.openFailure = m_port->LastOpenFailure();
        return false;
    }
    m_portName = name;
    attempt.console = m_port->IsConsole();
    attempt.staleLock = m_port->StaleLock();
    // The pause counts from the device's open: the open's check of the other sessions runs
    // inside it, and nothing has been sent yet.
    std::this_thread::sleep_until(
        std::max(m_port->OpenedAt() + kSettleBeforePulse,
                 std::chrono::steady_clock::now() + kLeastSettleAfterSetUp));
    m_port->CommPurge();
    if (!PulseDtr()) {
        attempt.outcome = PortOutcome::DtrFailed;
        ClosePort();
        return false;
    }
    const std::size_t received =
        m_port->CommRead({reinterpret_cast<std::uint8_t*>(m_szIdent), protocol::kIdentMaxLength});
    if (received == 0) {
        m_szIdent[0] = '\0';
        m_identLength = 0;
        attempt.outcome = PortOutcome::NoAnswer;
        ClosePort();
        return false;
    }
    m_identLength = received;
    m_szIdent[m_identLength] = '\0';
    attempt.outcome = PortOutcome::Found;
    attempt.ident.assign(m_szIdent, m_identLength);
    m_bFound = true;
    return true;
}

bool CBusAdapter::PulseDtr() {
    if (!m_port->CommSetDtr(false)) {
        return false;
    }
    return m_port->CommSetDtr(true);
}

std::span<const std::uint8_t> CBusAdapter::Ident() const {
    return {reinterpret_cast<const std::uint8_t*>(m_szIdent), m_identLength};
}

bool CBusAdapter::OnConsole() const {
    return m_bPortOpen && m_port->IsConsole();
}

const char* CBusAdapter::PortName() const {
    return m_bPortOpen ? m_portName.c_str() : "";
}

namespace {

// The exchange's steps on the adapter's port, keeping the error of a transfer that failed on the
// device.
struct PortLine {
    void Purge() { port.CommPurge(); }
    void Write(std::span<const std::uint8_t> bytes) {
        port.CommWrite(bytes);
        Note();
    }
    int Read(int n, std::uint8_t* buffer) {
        if (n <= 0) {
            return 0;
        }
        const std::size_t received = port.CommRead({buffer, static_cast<std::size_t>(n)});
        Note();
        return static_cast<int>(received);
    }
    void Note() {
        if (const int error = port.LastTransferError(); error != 0) {
            sysError = error;
        }
    }

    CommPort& port;
    int sysError = 0;
};

}  // namespace

void CBusAdapter::Record(std::uint8_t command, std::uint8_t argument, const std::uint8_t* reply,
                         int received, bool succeeded,
                         std::chrono::steady_clock::time_point begun) {
    m_lastExchange.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begun);
    m_lastExchange.command[0] = command;
    m_lastExchange.command[1] = argument;
    std::copy_n(reply, protocol::kCommandLength, m_lastExchange.reply);
    m_lastExchange.replyLength = ReplyShapeFor(command).length;
    m_lastExchange.silentInARow = received > 0 ? 0 : m_lastExchange.silentInARow + 1;
    m_lastExchange.received = received;
    m_lastExchange.succeeded = succeeded;
}

Judgement CBusAdapter::Exchange(std::uint8_t command, std::uint8_t argument) {
    PortLine line{*m_port};
    const auto begun = std::chrono::steady_clock::now();
    const ExchangeResult result = RunExchange(line, m_line, command, argument);
    const Judgement& judgement = result.judgement;
    Record(command, argument, judgement.buffer, result.received, judgement.succeeded, begun);
    m_lastExchange.settled = result.settled;
    m_lastExchange.stale = result.stale;
    m_lastExchange.sysError = line.sysError;
    m_lastExchange.dropped = result.dropped;
    if (m_observer) {
        m_observer(m_lastExchange);
    }
    return judgement;
}

void CBusAdapter::SetWindow(int window) {
    m_window = m_fellBack ? kLockstepWindow : std::clamp(window, kLockstepWindow, kMaxWindow);
}

void CBusAdapter::FallBack(std::size_t inFlight, bool deviceGone) {
    // A device that failed is no lost reply: the lockstep exchanges that follow say what it is.
    if (!deviceGone) {
        std::fprintf(stderr,
                     "vorn: a reply was missing or out of order with %zu commands in flight; going "
                     "on one command at a time\n",
                     inFlight);
    }
    m_fellBack = true;
    m_window = kLockstepWindow;
    // Replies to the commands behind the missing one may still come: the next exchange waits
    // for the line to fall quiet and drops them.
    m_line.settleLength = static_cast<int>(protocol::kReadReplyLength);
}

namespace {

// A status byte that is another command's success code: the replies have slipped.
bool OutOfOrder(std::uint8_t command, std::uint8_t status) {
    return status >= protocol::SuccessCode(protocol::kCmdStart) &&
           status <= protocol::SuccessCode(protocol::kCmdReset) &&
           status != protocol::SuccessCode(command);
}

}  // namespace

std::vector<ExchangeRecord> CBusAdapter::RunAhead(std::span<const QueuedCommand> commands) {
    std::vector<ExchangeRecord> records;
    records.reserve(commands.size());
    if (!Windowed()) {
        for (const QueuedCommand& queued : commands) {
            Exchange(queued.command, queued.argument);
            records.push_back(m_lastExchange);
        }
        return records;
    }
    PortLine line{*m_port};
    int dropped = 0;
    if (m_line.settleLength > 0) {
        dropped = LetLineSettle(line, std::exchange(m_line.settleLength, 0));
    }
    line.Purge();
    const auto window = static_cast<std::size_t>(m_window);
    std::size_t sent = 0;
    // As many commands as the window has room for go out in one write.
    const auto fill = [&](std::size_t judged) {
        std::uint8_t bytes[protocol::kCommandLength * kMaxWindow];
        std::size_t length = 0;
        for (; sent < commands.size() && sent - judged < window; ++sent) {
            bytes[length++] = commands[sent].command;
            bytes[length++] = commands[sent].argument;
        }
        if (length > 0) {
            line.Write({bytes, length});
        }
    };
    fill(0);
    for (std::size_t judged = 0; judged < sent; ++judged) {
        const QueuedCommand& queued = commands[judged];
        const auto begun = std::chrono::steady_clock::now();
        const ReplyShape shape = ReplyShapeFor(queued.command);
        std::uint8_t reply[protocol::kCommandLength] = {queued.command, queued.argument};
        const int received = line.Read(shape.length, reply);
        const Judgement judgement = JudgeReply(queued.command, queued.argument,
                                               {reply, static_cast<std::size_t>(received)});
        if (received < shape.length ||
            OutOfOrder(queued.command, judgement.buffer[shape.statusOffset])) {
            FallBack(sent - judged, line.sysError != 0);
            return records;
        }
        Record(queued.command, queued.argument, judgement.buffer, received, judgement.succeeded,
               begun);
        m_lastExchange.settled = judged == 0 && dropped > 0;
        m_lastExchange.stale = false;
        m_lastExchange.sysError = line.sysError;
        m_lastExchange.dropped = judged == 0 ? dropped : 0;
        if (m_observer) {
            m_observer(m_lastExchange);
        }
        records.push_back(m_lastExchange);
        fill(judged + 1);
    }
    return records;
}

bool CBusAdapter::SendStart() {
    return Exchange(protocol::kCmdStart, protocol::kNoArgument).succeeded;
}

bool CBusAdapter::WriteByte(std::uint8_t byte) {
    return Exchange(protocol::kCmdWrite, byte).succeeded;
}

bool CBusAdapter::ReadByte(std::uint8_t& byte, std::uint8_t ack) {
    const Judgement judgement = Exchange(protocol::kCmdRead, ack);
    // Written on every path: the data byte, or whatever stands first in the exchange buffer.
    byte = judgement.buffer[0];
    return judgement.succeeded;
}

bool CBusAdapter::SendStop() {
    return Exchange(protocol::kCmdStop, protocol::kNoArgument).succeeded;
}

bool CBusAdapter::ResetBus() {
    return Exchange(protocol::kCmdReset, protocol::kNoArgument).succeeded;
}

}  // namespace vorn
