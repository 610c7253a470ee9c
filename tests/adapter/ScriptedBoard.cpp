// The scripted board's loop: wait for the open, identify, then answer command by command.
#include "tests/adapter/ScriptedBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

#include "adapter/AdapterProtocol.h"

namespace vorn::test {
namespace {

using std::chrono::milliseconds;

// The search pauses 50 ms after the open, purges, pulses DTR and then reads for 420 ms: an
// identification sent this long after the open lands inside that read.
constexpr milliseconds kIdentAfterOpen{150};
constexpr milliseconds kLook{2};
constexpr milliseconds kChatterGap{5};
constexpr std::uint8_t kIdentByte = 'S';
constexpr std::uint8_t kNotAcknowledged = 0xE1;

// Sleeps in short steps so that the board stops at once when asked.
bool Pause(const std::stop_token& stop, milliseconds length) {
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
        if (stop.stop_requested()) {
            return false;
        }
        std::this_thread::sleep_for(kLook);
    }
    return !stop.stop_requested();
}

bool SlaveHeld(int master) {
    pollfd entry{master, 0, 0};
    return ::poll(&entry, 1, 0) == 0 || (entry.revents & POLLHUP) == 0;
}

}  // namespace

ScriptedBoard::ScriptedBoard(Script script) : m_script(std::move(script)) {
    // Until the slave has been open once, the master does not report that nobody holds it.
    const int slave = ::open(m_line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        ::close(slave);
    }
    m_thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

void ScriptedBoard::Serve(const std::stop_token& stop) {
    const int master = m_line.MasterFd();
    while (!SlaveHeld(master)) {
        if (!Pause(stop, kLook)) {
            return;
        }
    }
    if (!Pause(stop, kIdentAfterOpen)) {
        return;
    }
    const std::uint8_t ident = kIdentByte;
    if (::write(master, &ident, 1) != 1) {
        return;
    }
    std::vector<std::uint8_t> pending;
    int number = 0;
    while (!stop.stop_requested()) {
        pollfd entry{master, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(kLook.count())) <= 0 ||
            (entry.revents & POLLIN) == 0) {
            if ((entry.revents & POLLHUP) != 0) {
                Pause(stop, kLook);  // nobody holds the line: look again later
            }
            continue;
        }
        std::uint8_t bytes[64];
        const ssize_t got = ::read(master, bytes, sizeof bytes);
        if (got <= 0) {
            continue;
        }
        pending.insert(pending.end(), bytes, bytes + got);
        while (pending.size() >= protocol::kCommandLength) {
            const std::uint8_t code = pending[0];
            const std::uint8_t argument = pending[1];
            pending.erase(pending.begin(), pending.begin() + protocol::kCommandLength);
            const Answer answer = m_script(++number, code);
            if (!Pause(stop, answer.delay)) {
                return;
            }
            if (!answer.silent) {
                std::vector<std::uint8_t> reply;
                if (code == protocol::kCmdRead) {
                    reply.push_back(argument);
                }
                const bool nack = code == protocol::kCmdWrite && (argument & 1) != 0;
                reply.push_back(nack ? kNotAcknowledged : protocol::SuccessCode(code));
                if (::write(master, reply.data(), reply.size()) < 0) {
                    return;
                }
            }
            const auto chatterEnds = std::chrono::steady_clock::now() + answer.chatter;
            while (std::chrono::steady_clock::now() < chatterEnds) {
                if (::write(master, &ident, 1) < 0 || !Pause(stop, kChatterGap)) {
                    return;
                }
            }
        }
    }
}

}  // namespace vorn::test
