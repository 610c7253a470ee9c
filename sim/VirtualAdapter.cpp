// A virtual adapter board on a pseudo-terminal, serving the program that opens the slave side.
#include "sim/VirtualAdapter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "sim/DeviceFactory.h"

namespace vorn::sim {

namespace {

// While nobody holds the slave and there is no inotify, the master reports a hang-up on every
// poll: look again this often instead of spinning.
constexpr std::chrono::milliseconds kIdlePoll{5};
constexpr std::size_t kMaxPollFds = 3;
constexpr std::size_t kExpectedSlaveEvents = 8;

int PollMs(std::chrono::milliseconds ms) {
    return static_cast<int>(ms.count());
}

}  // namespace

VirtualAdapter::VirtualAdapter(SimConfig config)
    : m_config(std::move(config)),
      m_board(m_bus, m_config),
      m_slavePath(m_pty.SlavePath()),
      m_watch(m_slavePath),
      m_log(m_config.logPath, m_config.keepLog),
      m_pacer(m_config.pace),
      m_flood(m_config.floodBytes, m_config.floodSeed),
      m_ident(IdentBytes(m_config)),
      m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    AttachDevices(m_bus, m_config, m_clock, HostTime());
    if (!m_wakeFd) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

void VirtualAdapter::Run(std::stop_token stop) {
    m_pacer.PrepareThread();
    const std::stop_callback wake(stop, [this] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = write(m_wakeFd.Get(), &one, sizeof one);
    });
    std::vector<SlaveEvent> events;
    events.reserve(kExpectedSlaveEvents);

    while (!stop.stop_requested()) {
        std::array<pollfd, kMaxPollFds> fds{};
        nfds_t count = 0;
        fds[count++] = {m_wakeFd.Get(), POLLIN, 0};
        const int watchAt = m_watch.Available() ? static_cast<int>(count) : -1;
        if (watchAt >= 0) {
            fds[count++] = {m_watch.Fd(), POLLIN, 0};
        }
        // With inotify the master is only worth watching while the program holds the slave.
        const bool pollMaster = !m_pty.IsClosed() && (m_slaveHeld || !m_watch.Available());
        const int masterAt = pollMaster ? static_cast<int>(count) : -1;
        if (pollMaster) {
            fds[count++] = {m_pty.Fd(), POLLIN, 0};
        }
        if (poll(fds.data(), count, -1) < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // Packets first: they were made before a close that inotify reports alongside them.
        if (masterAt >= 0 && (fds[masterAt].revents & POLLIN) != 0) {
            DrainMaster(stop);
        }
        if (watchAt >= 0 && (fds[watchAt].revents & POLLIN) != 0) {
            events.clear();
            m_watch.Drain(events);
            HandleSlaveEvents(stop, events);
        }
        if (masterAt < 0 || m_pty.IsClosed()) {
            continue;
        }
        const short revents = fds[masterAt].revents;
        const bool hangUp = (revents & POLLHUP) != 0;
        if (!m_watch.Available()) {
            if (!hangUp && !m_slaveHeld) {
                OnOpened(stop);
            } else if (hangUp && m_slaveHeld) {
                OnClosed(stop);
            }
        }
        if (hangUp && (revents & POLLIN) == 0) {
            // Nobody holds the slave, so the hang-up shows at once on every poll.
            std::array<pollfd, 2> idle{{{m_wakeFd.Get(), POLLIN, 0}, {m_watch.Fd(), POLLIN, 0}}};
            poll(idle.data(), m_watch.Available() ? 2 : 1, PollMs(kIdlePoll));
        }
    }
}

void VirtualAdapter::HandleSlaveEvents(std::stop_token& stop,
                                       const std::vector<SlaveEvent>& events) {
    for (const SlaveEvent event : events) {
        if (event == SlaveEvent::Opened) {
            OnOpened(stop);
        } else {
            OnClosed(stop);
        }
    }
}

void VirtualAdapter::OnOpened(std::stop_token& stop) {
    m_slaveHeld = true;
    m_pendingCode.reset();
    // A program can open and set the line up before the board notices the open. If the set-up's
    // packet still waits, it is read as the set-up; if it went with the last packets of the
    // previous holder, only the pulse is left to wait for.
    const bool setUp = m_pty.LineIsUp();
    PtyPacket packet;
    const bool pending = setUp && m_pty.ReadPacket(packet);
    m_session.Open(setUp && !(pending && packet.settingsChanged));
    m_log.Add("open");
    if (!pending) {
        return;
    }
    if (packet.data.empty()) {
        HandleControl(packet);
    } else {
        HandleData(packet.data, stop);
    }
}

void VirtualAdapter::OnClosed(std::stop_token& stop) {
    DrainMaster(stop);
    m_slaveHeld = false;
    m_session.Close();
    m_log.Add("close");
    // The program drops DTR when it closes; if it did not, drop it here, but only while the
    // slave is still free, so a program that has just reopened keeps its settings.
    if (!m_pty.IsClosed() && m_pty.LineIsUp() && NobodyHoldsSlave()) {
        m_pty.ParkLine();
    }
}

bool VirtualAdapter::NobodyHoldsSlave() const {
    pollfd p{m_pty.Fd(), 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

void VirtualAdapter::DrainMaster(std::stop_token& stop) {
    PtyPacket packet;
    while (!m_pty.IsClosed() && !stop.stop_requested() && m_pty.ReadPacket(packet)) {
        if (packet.data.empty()) {
            HandleControl(packet);
        } else {
            HandleData(packet.data, stop);
        }
    }
}

void VirtualAdapter::HandleControl(const PtyPacket& packet) {
    bool settingsChanged = packet.settingsChanged;
    if (settingsChanged && m_ownSettingsChanges > 0) {
        --m_ownSettingsChanges;
        settingsChanged = false;
    }
    if (packet.settingsChanged && m_pty.RestoreExtproc()) {
        ++m_ownSettingsChanges;
    }
    const bool identified = m_session.IsIdentified();
    if (packet.purge) {
        m_log.Add("purge");
        m_pendingCode.reset();  // half a command the program threw away
    }
    if (m_session.OnControl(packet.purge, settingsChanged)) {
        m_log.Add("dtr-pulse");
        SendIdent();
    } else if (identified && settingsChanged && !m_pty.LineIsUp()) {
        m_log.Add("dtr-drop");  // the program lets go of the board, as it does before closing
    }
}

void VirtualAdapter::HandleData(std::span<const std::uint8_t> data, std::stop_token& stop) {
    const SimTime arrived = m_clock.Now();
    for (const std::uint8_t byte : data) {
        if (!m_pendingCode) {
            m_pendingCode = byte;
            continue;
        }
        const std::uint8_t code = *m_pendingCode;
        m_pendingCode.reset();
        HandleCommand(code, byte, arrived, stop);
        if (m_pty.IsClosed() || stop.stop_requested()) {
            return;
        }
    }
}

void VirtualAdapter::HandleCommand(std::uint8_t code, std::uint8_t argument, SimTime arrived,
                                   std::stop_token& stop) {
    if (m_config.disconnectAfter && m_commandsServed >= *m_config.disconnectAfter) {
        Disconnect();
        return;
    }
    ++m_commandsServed;
    m_pacer.CommandReceived(arrived);
    const Answer answer = m_board.Handle(code, argument);
    if (answer.late) {
        if (!WaitUntil(arrived + m_config.lateReply) || stop.stop_requested()) {
            return;
        }
        m_pacer.BeginSending(m_clock.Now());
    }
    Send({answer.reply.bytes.data(), answer.reply.size});
    // Logged after the reply is out, so logging never delays the program.
    m_log.Command(code, argument, answer.reply, answer.late);
}

void VirtualAdapter::SendIdent() {
    if (!m_ident.empty()) {
        m_pacer.BeginSending(m_clock.Now());
        Send(m_ident);
    }
    m_log.Ident(m_ident);
}

void VirtualAdapter::Send(std::span<const std::uint8_t> bytes) {
    // Nothing sent, nothing follows: a flood in place of a reply would be read as the reply.
    const bool flood = m_flood.Enabled() && !bytes.empty();
    // Paced, every byte but the last goes on its own; the last one carries the flood.
    const std::size_t alone = m_pacer.Enabled() && !bytes.empty() ? bytes.size() - 1 : 0;
    for (std::size_t i = 0; i < alone; ++i) {
        m_pacer.NextByteOut();
        m_pty.Write(bytes.subspan(i, 1));
    }
    if (m_pacer.Enabled() && !bytes.empty()) {
        m_pacer.NextByteOut();
    }
    const auto rest = bytes.subspan(alone);
    if (!flood) {
        m_pty.Write(rest);
        return;
    }
    // One write, one piece: the flood is in the program's input before it has the last byte
    // of the reply, so before it can start its next command.
    const auto burst = m_flood.Next();
    m_outgoing.assign(rest.begin(), rest.end());
    m_outgoing.insert(m_outgoing.end(), burst.begin(), burst.end());
    m_pty.Write(m_outgoing);
}

bool VirtualAdapter::WaitUntil(SimTime deadline) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.Now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd wake{m_wakeFd.Get(), POLLIN, 0};
        if (poll(&wake, 1, PollMs(left)) > 0) {
            return false;
        }
    }
}

void VirtualAdapter::Disconnect() {
    m_pty.Close();
    m_slaveHeld = false;
    m_session.Close();
    m_log.Add("disconnect");
}

}  // namespace vorn::sim
