// A virtual adapter board on a pseudo-terminal: waits, reads the master, hands on what it read.
#include "sim/VirtualAdapter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <span>
#include <string>
#include <system_error>

#include "base/UniqueFd.h"
#include "sim/Board.h"
#include "sim/Bus.h"
#include "sim/Clock.h"
#include "sim/CommandSplitter.h"
#include "sim/DeviceFactory.h"
#include "sim/EventLog.h"
#include "sim/PortSession.h"
#include "sim/PseudoTerminal.h"
#include "sim/ReplyWriter.h"
#include "sim/SlaveMonitor.h"

namespace vorn::sim {

namespace {
constexpr std::size_t kExpectedSlaveEvents = 8;
}  // namespace

class VirtualAdapter::Server {
  public:
    explicit Server(SimConfig config)
        : m_config(std::move(config)),
          m_board(m_bus, m_config),
          m_monitor(m_pty, m_config.watchSlaveNode),
          m_log(m_config.logPath, m_config.keepLog),
          m_writer(m_pty, m_config, [this](SimTime deadline) { TakeInUntil(deadline); }),
          m_ident(IdentBytes(m_config)),
          m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        AttachDevices(m_bus, m_config, m_clock, HostTime());
        if (!m_wakeFd) {
            throw std::system_error(errno, std::generic_category(), "eventfd");
        }
    }

    const std::string& SlavePath() const { return m_pty.SlavePath(); }
    EventLog& Log() { return m_log; }
    void Run(std::stop_token stop);

  private:
    void Dispatch(const std::vector<SlaveEvent>& events);
    void OnOpened();
    void OnClosed();
    void DrainMaster();
    // The next packet: one taken in while a reply went out, or one read now; false when none.
    bool NextPacket(PtyPacket& packet, SimTime& arrived);
    // Waits until a reply's next byte may leave, reading what comes in meanwhile with the time
    // it came, so that the program's commands are on the line while the board sends.
    void TakeInUntil(SimTime deadline);
    void HandlePacket(const PtyPacket& packet, SimTime arrived);
    void HandleControl(const PtyPacket& packet);
    // False once the board has hung up or a stop was requested: the rest is dropped.
    bool HandleCommand(std::uint8_t code, std::uint8_t argument, SimTime arrived);
    void SendIdent();
    // Waits until the deadline or a stop request; false when stopped.
    bool WaitUntil(SimTime deadline);
    void Disconnect();

    SimConfig m_config;
    SteadyClock m_clock;
    Bus m_bus;
    Board m_board;
    PseudoTerminal m_pty;
    SlaveMonitor m_monitor;
    EventLog m_log;
    ReplyWriter m_writer;
    CommandSplitter m_splitter;
    PortSession m_session;
    std::vector<std::uint8_t> m_ident;
    unsigned m_commandsServed = 0;
    int m_ownSettingsChanges = 0;  // settings packets our own EXTPROC fix-ups will cause
    base::UniqueFd m_wakeFd;       // signalled when a stop is requested
    // Packets read while a reply went out, with the time each came in, oldest first.
    struct Received {
        SimTime arrived;
        bool purge;
        bool settingsChanged;
        std::vector<std::uint8_t> data;
    };
    std::deque<Received> m_received;
    std::vector<std::uint8_t> m_current;  // the data of the packet NextPacket gave last
    std::stop_token m_stop;
};

void VirtualAdapter::Server::Run(std::stop_token stop) {
    m_stop = stop;
    m_writer.PrepareThread();
    const std::stop_callback wake(stop, [this] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = write(m_wakeFd.Get(), &one, sizeof one);
    });
    std::vector<SlaveEvent> events;
    events.reserve(kExpectedSlaveEvents);

    while (!stop.stop_requested()) {
        if (!m_received.empty()) {
            DrainMaster();  // what came in while the identification went out
        }
        const SlaveMonitor::Wait wait = m_monitor.NextWait();
        std::array<pollfd, 3> fds{{{m_wakeFd.Get(), POLLIN, 0},
                                   {wait.watchFd, POLLIN, 0},
                                   {wait.master ? m_pty.Fd() : -1, POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), wait.timeoutMs) < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // Packets first: they were made before a close that inotify reports alongside them.
        if ((fds[2].revents & POLLIN) != 0) {
            DrainMaster();
        }
        events.clear();
        m_monitor.Notice(fds[1].revents,
                         wait.master ? std::optional<short>(fds[2].revents) : std::nullopt, events);
        Dispatch(events);
    }
}

void VirtualAdapter::Server::Dispatch(const std::vector<SlaveEvent>& events) {
    for (const SlaveEvent event : events) {
        if (event == SlaveEvent::Opened) {
            OnOpened();
        } else {
            OnClosed();
        }
    }
}

void VirtualAdapter::Server::OnOpened() {
    m_splitter.Reset();
    // A program can open and set the line up before the board notices the open. If the set-up's
    // packet still waits, it is read as the set-up; if it went with the last packets of the
    // previous holder, only the pulse is left to wait for.
    const bool setUp = m_pty.LineIsUp();
    PtyPacket packet;
    const bool pending = setUp && m_pty.ReadPacket(packet);
    m_session.Open(setUp && !(pending && packet.settingsChanged));
    m_log.Add("open");
    if (pending) {
        HandlePacket(packet, m_clock.Now());
    }
}

void VirtualAdapter::Server::OnClosed() {
    DrainMaster();
    m_session.Close();
    // The program drops DTR and clears the exclusive flag when it closes; if it did not (it
    // was killed), do it here, but only while the slave is free, so a program that has just
    // reopened keeps its settings and its flag.
    if (m_monitor.NobodyHolds()) {
        m_monitor.ClearLeftExclusive();
        if (m_pty.LineIsUp() && m_monitor.NobodyHolds()) {
            m_pty.ParkLine();
        }
    }
    // After the clean-up: whoever waits for this line finds the terminal free.
    m_log.Add("close");
}

void VirtualAdapter::Server::DrainMaster() {
    PtyPacket packet;
    SimTime arrived;
    while (!m_pty.IsClosed() && !m_stop.stop_requested() && NextPacket(packet, arrived)) {
        HandlePacket(packet, arrived);
    }
}

bool VirtualAdapter::Server::NextPacket(PtyPacket& packet, SimTime& arrived) {
    if (m_received.empty()) {
        arrived = m_clock.Now();
        if (!m_pty.ReadPacket(packet)) {
            return false;
        }
        // Copied: the terminal's buffer takes what comes in while the replies go out.
        m_current.assign(packet.data.begin(), packet.data.end());
        packet.data = m_current;
        return true;
    }
    Received& first = m_received.front();
    arrived = first.arrived;
    m_current = std::move(first.data);
    packet = {first.purge, first.settingsChanged, m_current};
    m_received.pop_front();
    return true;
}

void VirtualAdapter::Server::TakeInUntil(SimTime deadline) {
    while (!m_pty.IsClosed()) {
        const auto left = deadline - m_clock.Now();
        if (left <= SimTime::duration::zero()) {
            return;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                               static_cast<long>(ns % 1'000'000'000)};
        std::array<pollfd, 2> fds{{{m_wakeFd.Get(), POLLIN, 0}, {m_pty.Fd(), POLLIN, 0}}};
        if (ppoll(fds.data(), fds.size(), &timeout, nullptr) <= 0) {
            continue;  // the deadline, or a signal
        }
        PtyPacket packet;
        if ((fds[0].revents & POLLIN) != 0 || (fds[1].revents & POLLIN) == 0 ||
            !m_pty.ReadPacket(packet)) {
            break;  // a stop, or the program's side hung up: nothing more comes in
        }
        m_received.push_back({m_clock.Now(), packet.purge, packet.settingsChanged,
                              std::vector<std::uint8_t>(packet.data.begin(), packet.data.end())});
    }
    Pacer::SleepUntil(deadline);
}

void VirtualAdapter::Server::HandlePacket(const PtyPacket& packet, SimTime arrived) {
    if (packet.data.empty()) {
        HandleControl(packet);
        return;
    }
    std::span<const std::uint8_t> data = packet.data;
    // The board takes the first command at once; what comes in behind it while it is busy
    // fills its input buffer, and the bytes beyond the buffer are lost.
    if (m_config.rxBuffer && data.size() > kCommandBytes + *m_config.rxBuffer) {
        const std::size_t kept = kCommandBytes + *m_config.rxBuffer;
        m_log.Add("rx-overrun " + std::to_string(data.size() - kept));
        data = data.first(kept);
    }
    m_splitter.Feed(data, [&](std::uint8_t code, std::uint8_t argument) {
        return HandleCommand(code, argument, arrived);
    });
}

void VirtualAdapter::Server::HandleControl(const PtyPacket& packet) {
    bool settingsChanged = packet.settingsChanged;
    if (settingsChanged && m_ownSettingsChanges > 0) {
        --m_ownSettingsChanges;
        // Merged with a program's change (the next one's set-up, say) it still counts.
        settingsChanged = !m_pty.SettingsAsRestored();
    }
    if (packet.settingsChanged && m_pty.RestoreExtproc()) {
        ++m_ownSettingsChanges;
    }
    const bool identified = m_session.IsIdentified();
    if (packet.purge) {
        m_log.Add("purge");
        m_splitter.Reset();  // half a command the program threw away
    }
    if (m_session.OnControl(packet.purge, settingsChanged)) {
        m_log.Add("dtr-pulse");
        SendIdent();
    } else if (identified && settingsChanged && !m_pty.LineIsUp()) {
        m_log.Add("dtr-drop");  // the program lets go of the board, as it does before closing
    }
}

bool VirtualAdapter::Server::HandleCommand(std::uint8_t code, std::uint8_t argument,
                                           SimTime arrived) {
    if (m_config.disconnectAfter && m_commandsServed >= *m_config.disconnectAfter) {
        Disconnect();
        return false;
    }
    ++m_commandsServed;
    m_writer.CommandReceived(arrived);
    const Answer answer = m_board.Handle(code, argument);
    if (answer.late) {
        if (!WaitUntil(arrived + m_config.lateReply) || m_stop.stop_requested()) {
            return false;
        }
        m_writer.BeginSending(m_clock.Now());
    }
    // Logged before the reply goes out: whoever holds the reply finds its command in the log.
    m_log.Command(code, argument, answer.reply, answer.late);
    if (answer.stopWhileSending) {
        m_log.Add("stop-while-sending");
    }
    for (const std::string& note : answer.notes) {
        m_log.Add(note);
    }
    m_writer.Send({answer.reply.bytes.data(), answer.reply.size});
    return !m_pty.IsClosed() && !m_stop.stop_requested();
}

void VirtualAdapter::Server::SendIdent() {
    m_log.Ident(m_ident);
    if (!m_ident.empty()) {
        m_writer.BeginSending(m_clock.Now());
        m_writer.Send(m_ident);
    }
}

bool VirtualAdapter::Server::WaitUntil(SimTime deadline) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.Now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd wake{m_wakeFd.Get(), POLLIN, 0};
        if (poll(&wake, 1, static_cast<int>(left.count())) > 0) {
            return false;
        }
    }
}

void VirtualAdapter::Server::Disconnect() {
    m_pty.Close();
    m_received.clear();
    m_monitor.Lost();
    m_session.Close();
    m_log.Add("disconnect");
}

VirtualAdapter::VirtualAdapter(SimConfig config)
    : m_server(std::make_unique<Server>(std::move(config))) {}

VirtualAdapter::~VirtualAdapter() = default;

const std::string& VirtualAdapter::SlavePath() const {
    return m_server->SlavePath();
}

void VirtualAdapter::Run(std::stop_token stop) {
    m_server->Run(std::move(stop));
}

std::vector<std::string> VirtualAdapter::LogLines() const {
    return m_server->Log().Lines();
}

void VirtualAdapter::ClearLog() {
    m_server->Log().Clear();
}

}  // namespace vorn::sim
