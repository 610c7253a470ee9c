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
    : config_(std::move(config)),
      board_(bus_, config_),
      slavePath_(pty_.SlavePath()),
      watch_(slavePath_),
      log_(config_.logPath, config_.keepLog),
      pacer_(config_.pace),
      flood_(config_.floodBytes, config_.floodSeed),
      ident_(IdentBytes(config_)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    AttachDevices(bus_, config_, clock_, HostTime());
    if (!wakeFd_) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

void VirtualAdapter::Run(std::stop_token stop) {
    pacer_.PrepareThread();
    const std::stop_callback wake(stop, [this] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = write(wakeFd_.Get(), &one, sizeof one);
    });
    std::vector<SlaveEvent> events;
    events.reserve(kExpectedSlaveEvents);

    while (!stop.stop_requested()) {
        std::array<pollfd, kMaxPollFds> fds{};
        nfds_t count = 0;
        fds[count++] = {wakeFd_.Get(), POLLIN, 0};
        const int watchAt = watch_.Available() ? static_cast<int>(count) : -1;
        if (watchAt >= 0) {
            fds[count++] = {watch_.Fd(), POLLIN, 0};
        }
        // With inotify the master is only worth watching while the program holds the slave.
        const bool pollMaster = !pty_.IsClosed() && (slaveHeld_ || !watch_.Available());
        const int masterAt = pollMaster ? static_cast<int>(count) : -1;
        if (pollMaster) {
            fds[count++] = {pty_.Fd(), POLLIN, 0};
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
            watch_.Drain(events);
            HandleSlaveEvents(stop, events);
        }
        if (masterAt < 0 || pty_.IsClosed()) {
            continue;
        }
        const short revents = fds[masterAt].revents;
        const bool hangUp = (revents & POLLHUP) != 0;
        if (!watch_.Available()) {
            if (!hangUp && !slaveHeld_) {
                OnOpened(stop);
            } else if (hangUp && slaveHeld_) {
                OnClosed(stop);
            }
        }
        if (hangUp && (revents & POLLIN) == 0) {
            // Nobody holds the slave, so the hang-up shows at once on every poll.
            std::array<pollfd, 2> idle{{{wakeFd_.Get(), POLLIN, 0}, {watch_.Fd(), POLLIN, 0}}};
            poll(idle.data(), watch_.Available() ? 2 : 1, PollMs(kIdlePoll));
        }
    }
}

void VirtualAdapter::HandleSlaveEvents(std::stop_token& stop,
                                       const std::vector<SlaveEvent>& events) {
    for (const SlaveEvent event : events) {
        if (event == SlaveEvent::kOpened) {
            OnOpened(stop);
        } else {
            OnClosed(stop);
        }
    }
}

void VirtualAdapter::OnOpened(std::stop_token& stop) {
    slaveHeld_ = true;
    pendingCode_.reset();
    // A program can open and set the line up before the board notices the open. If the set-up's
    // packet still waits, it is read as the set-up; if it went with the last packets of the
    // previous holder, only the pulse is left to wait for.
    const bool setUp = pty_.LineIsUp();
    PtyPacket packet;
    const bool pending = setUp && pty_.ReadPacket(packet);
    session_.Open(setUp && !(pending && packet.settingsChanged));
    log_.Add("open");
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
    slaveHeld_ = false;
    session_.Close();
    log_.Add("close");
    // The program drops DTR when it closes; if it did not, drop it here, but only while the
    // slave is still free, so a program that has just reopened keeps its settings.
    if (!pty_.IsClosed() && pty_.LineIsUp() && NobodyHoldsSlave()) {
        pty_.ParkLine();
    }
}

bool VirtualAdapter::NobodyHoldsSlave() const {
    pollfd p{pty_.Fd(), 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

void VirtualAdapter::DrainMaster(std::stop_token& stop) {
    PtyPacket packet;
    while (!pty_.IsClosed() && !stop.stop_requested() && pty_.ReadPacket(packet)) {
        if (packet.data.empty()) {
            HandleControl(packet);
        } else {
            HandleData(packet.data, stop);
        }
    }
}

void VirtualAdapter::HandleControl(const PtyPacket& packet) {
    bool settingsChanged = packet.settingsChanged;
    if (settingsChanged && ownSettingsChanges_ > 0) {
        --ownSettingsChanges_;
        settingsChanged = false;
    }
    if (packet.settingsChanged && pty_.RestoreExtproc()) {
        ++ownSettingsChanges_;
    }
    const bool identified = session_.IsIdentified();
    if (packet.purge) {
        log_.Add("purge");
        pendingCode_.reset();  // half a command the program threw away
    }
    if (session_.OnControl(packet.purge, settingsChanged)) {
        log_.Add("dtr-pulse");
        SendIdent();
    } else if (identified && settingsChanged && !pty_.LineIsUp()) {
        log_.Add("dtr-drop");  // the program lets go of the board, as it does before closing
    }
}

void VirtualAdapter::HandleData(std::span<const std::uint8_t> data, std::stop_token& stop) {
    const SimTime arrived = clock_.Now();
    for (const std::uint8_t byte : data) {
        if (!pendingCode_) {
            pendingCode_ = byte;
            continue;
        }
        const std::uint8_t code = *pendingCode_;
        pendingCode_.reset();
        HandleCommand(code, byte, arrived, stop);
        if (pty_.IsClosed() || stop.stop_requested()) {
            return;
        }
    }
}

void VirtualAdapter::HandleCommand(std::uint8_t code, std::uint8_t argument, SimTime arrived,
                                   std::stop_token& stop) {
    if (config_.disconnectAfter && commandsServed_ >= *config_.disconnectAfter) {
        Disconnect();
        return;
    }
    ++commandsServed_;
    pacer_.CommandReceived(arrived);
    const Answer answer = board_.Handle(code, argument);
    if (answer.late) {
        if (!WaitUntil(arrived + config_.lateReply) || stop.stop_requested()) {
            return;
        }
        pacer_.BeginSending(clock_.Now());
    }
    Send({answer.reply.bytes.data(), answer.reply.size});
    // Logged after the reply is out, so logging never delays the program.
    log_.Command(code, argument, answer.reply, answer.late);
}

void VirtualAdapter::SendIdent() {
    if (!ident_.empty()) {
        pacer_.BeginSending(clock_.Now());
        Send(ident_);
    }
    log_.Ident(ident_);
}

void VirtualAdapter::Send(std::span<const std::uint8_t> bytes) {
    // Nothing sent, nothing follows: a flood in place of a reply would be read as the reply.
    const bool flood = flood_.Enabled() && !bytes.empty();
    // Paced, every byte but the last goes on its own; the last one carries the flood.
    const std::size_t alone = pacer_.Enabled() && !bytes.empty() ? bytes.size() - 1 : 0;
    for (std::size_t i = 0; i < alone; ++i) {
        pacer_.NextByteOut();
        pty_.Write(bytes.subspan(i, 1));
    }
    if (pacer_.Enabled() && !bytes.empty()) {
        pacer_.NextByteOut();
    }
    const auto rest = bytes.subspan(alone);
    if (!flood) {
        pty_.Write(rest);
        return;
    }
    // One write, one piece: the flood is in the program's input before it has the last byte
    // of the reply, so before it can start its next command.
    const auto burst = flood_.Next();
    outgoing_.assign(rest.begin(), rest.end());
    outgoing_.insert(outgoing_.end(), burst.begin(), burst.end());
    pty_.Write(outgoing_);
}

bool VirtualAdapter::WaitUntil(SimTime deadline) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_.Now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd wake{wakeFd_.Get(), POLLIN, 0};
        if (poll(&wake, 1, PollMs(left)) > 0) {
            return false;
        }
    }
}

void VirtualAdapter::Disconnect() {
    pty_.Close();
    slaveHeld_ = false;
    session_.Close();
    log_.Add("disconnect");
}

}  // namespace vorn::sim
