// The adapter board: finds it on COM1..COM4, holds its port, runs the five bus commands.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "adapter/AdapterProtocol.h"
#include "adapter/CommandWindow.h"
#include "adapter/ExchangeSteps.h"
#include "adapter/ReplyJudge.h"
#include "serial/CommOpenFailure.h"

namespace vorn {

class CommPort;

// What became of one port the search tried.
enum class PortOutcome : std::uint8_t {
    NotOpened,  // see openFailure
    DtrFailed,  // opened, but DTR could not be pulsed
    NoAnswer,   // opened and pulsed, no identification came
    Found,
};

struct PortAttempt {
    std::string portName;    // as tried: COM1 ... or the name given, any length
    std::string devicePath;  // the device that name designates; "" where there is none
    PortOutcome outcome = PortOutcome::NotOpened;
    CommOpenError openFailure;  // why it did not open, for NotOpened
    bool console = false;       // a kernel console, reached only because it was named
    CommStaleLock staleLock;    // held without a lock: a stale one in the way, or none made
    std::string ident;          // identification bytes as received, when found
};

// What to search: COM1 to COM4, or one port; and when to stop.
struct SearchRequest {
    std::string port;  // empty: COM1, COM2, COM3, COM4 in turn; else this one (COMn or a path)
    // Asked before each port is opened; true ends the search there, no further port touched.
    std::function<bool()> cancelled;
    // How long to wait for a port that another process holds (busy or locked) when the search
    // found no board elsewhere: that port is tried again, in line with the other waiters (the
    // one that came first is served first), until it opens or the time is over. 0: no wait.
    std::chrono::milliseconds wait{0};
};

// The last command exchange, for front ends that explain a failure.
struct ExchangeRecord {
    std::uint8_t command[protocol::kCommandLength] = {};
    std::uint8_t reply[protocol::kReadReplyLength] = {};  // first replyLength bytes meaningful
    int replyLength = 0;                                  // bytes a good reply has
    int received = 0;                                     // bytes that arrived
    bool succeeded = false;
    bool settled = false;  // the line was let settle first: the exchange before it was in doubt
    bool stale = false;    // more bytes followed the reply at once, so it was not trusted
    int dropped = 0;       // bytes of an earlier command's late reply discarded while settling
    int sysError = 0;      // errno when a transfer failed on the device (gone: EIO), else 0
    std::chrono::microseconds elapsed{};  // the whole exchange, settle and purge included
    int silentInARow = 0;  // exchanges in a row, this one included, that got not one byte back

    bool GotFullReply() const { return received >= replyLength && !stale; }
};

// Each instance holds its own port. Two on one device are kept apart by the device's lock, as two
// processes are: the second finds the port locked by this process. A front end that wants one
// board per process keeps one instance (i2cdev's SharedBoard does).
class CBusAdapter {
  public:
    // Told of every command exchange once it is over, on the thread that ran it: a front end's
    // log of the bus. It must not call into the adapter.
    using ExchangeObserver = std::function<void(const ExchangeRecord&)>;

    // Searches COM1, COM2, COM3, COM4 in this order and keeps the first port that answers.
    CBusAdapter();
    // Identifies the adapter on this one port only: COMn or a device path of any length.
    explicit CBusAdapter(const char* portName);
    explicit CBusAdapter(const SearchRequest& request);
    // Closes the port (dropping DTR) when one is open.
    ~CBusAdapter();

    CBusAdapter(const CBusAdapter&) = delete;
    CBusAdapter& operator=(const CBusAdapter&) = delete;

    bool IsFound() const { return m_bFound; }

    // In a child process after fork: forgets the port the parent holds without touching it
    // (CommForgetPort). The object then holds nothing, and destroying it touches no device.
    void ForgetPortAfterFork();
    // For a board that went away: closes the port (its lock goes with it), then searches again as
    // this object first did (COM1 to COM4, or the one port given). cancelled is asked before each
    // port, as the search's own. True when the adapter was found.
    bool SearchAgain(const std::function<bool()>& cancelled = {});
    // Closes the port when one is open, as the destructor does; every bus operation then fails.
    void ClosePort();

    // Each is one exchange: purge, two-byte command, reply judged by its status byte alone. After
    // an exchange that ended without its full reply, the next one first lets the line settle.
    bool SendStart();
    bool WriteByte(std::uint8_t byte);
    // ack is protocol::kAck or kNack. byte is written on every path; meaningful only after true.
    bool ReadByte(std::uint8_t& byte, std::uint8_t ack);
    bool SendStop();
    bool ResetBus();

    // Diagnostics for front ends; the bus operations never depend on them.
    const std::vector<PortAttempt>& Attempts() const { return m_attempts; }
    // The ports a cancelled search did not reach, in order; empty when it ran to its end.
    const std::vector<std::string>& Untried() const { return m_untried; }
    bool SearchCancelled() const { return !m_untried.empty(); }
    // The open port is a kernel console (it was named explicitly): front ends warn.
    bool OnConsole() const;
    std::span<const std::uint8_t> Ident() const;  // as received, zero bytes included
    const char* PortName() const;                 // the port kept open, or "" when none
    const ExchangeRecord& LastExchange() const { return m_lastExchange; }

    // How many commands may be on the line before their replies (1 to kMaxWindow; 1, the
    // default, is lockstep). VORN_WINDOW sets it at construction when it holds a good value.
    void SetWindow(int window);
    int Window() const { return m_window; }
    bool Windowed() const { return m_window > kLockstepWindow; }
    // A reply was missing or out of order with commands in flight: lockstep since then.
    bool FellBack() const { return m_fellBack; }
    // Sends the commands with up to Window() on the line at a time, no purge between them, and
    // judges the replies in order, each told to the observer. The commands must not depend on
    // each other's replies: a caller sends a command that does only after that reply. Returns
    // the records of the commands whose replies came whole and in order; fewer than
    // commands.size() when one was missing or another command's: the rest were perhaps carried
    // out, perhaps not, so the caller does that work again. The session then goes on in
    // lockstep (said once on standard error), the next exchange letting the line settle first.
    // In lockstep, every command is an exchange of its own and all records come back.
    std::vector<ExchangeRecord> RunAhead(std::span<const QueuedCommand> commands);
    // Replaces the observer (empty: none). Set it while no exchange runs.
    void SetExchangeObserver(ExchangeObserver observer) { m_observer = std::move(observer); }

  private:
    void Search(const std::function<bool()>& cancelled);
    void WaitForHeldPort(const SearchRequest& request);
    bool TryPort(const std::string& name);
    bool PulseDtr();
    Judgement Exchange(std::uint8_t command, std::uint8_t argument);
    void Record(std::uint8_t command, std::uint8_t argument, const std::uint8_t* reply,
                int received, bool succeeded, std::chrono::steady_clock::time_point begun);
    void FallBack(std::size_t inFlight, bool deviceGone);

    std::unique_ptr<CommPort> m_port;
    std::string m_searchPort;  // empty: COM1 to COM4
    std::string m_portName;    // the name the open port was tried under
    bool m_bPortOpen = false;
    bool m_bFound = false;
    char m_szIdent[protocol::kIdentMaxLength + 1] = {};
    std::size_t m_identLength = 0;
    std::vector<PortAttempt> m_attempts;
    std::vector<std::string> m_untried;
    ExchangeRecord m_lastExchange;
    ExchangeObserver m_observer;
    LineState m_line;
    int m_window = kLockstepWindow;
    bool m_fellBack = false;
};

}  // namespace vorn
