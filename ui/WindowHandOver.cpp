// The hand-over socket: a line "raise" in, a line "raised" out, between processes of one user.
#include "ui/WindowHandOver.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace vorn::ui {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kRuntimeDirVariable[] = "XDG_RUNTIME_DIR";
constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "raised\n";
// Bounds one read and the line being gathered. The loops may add a whole chunk to a line just
// short of the limit, so a buffer can briefly hold nearly twice this many bytes.
constexpr int kRequestLimit = 64;
constexpr int kListenBacklog = 8;
constexpr milliseconds kConnectWait{1000};
constexpr milliseconds kAnswerWait{3000};  // the other one may be inside a bus exchange or a box

// The defaults match no real peer: a failed lookup then fails the uid comparisons in Accept and
// AskToComeForward without an error path of its own.
struct Peer {
    uid_t uid = static_cast<uid_t>(-1);
    pid_t pid = 0;
};

// The kernel supplies these credentials, recorded when the peer connected or began to listen;
// nothing the peer sends can alter them.
Peer PeerOf(int descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return {};
    }
    return {credentials.uid, credentials.pid};
}

// A folder of this user's that no one else may enter or write: then a socket in it is ours too.
bool PrivateFolder(const QByteArray& path) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a folder is refused. Mode 0700 passes;
    // 0750 fails, because its group bits survive the mask.
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The socket's address, or nothing when the path does not fit one.
std::optional<sockaddr_un> AddressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero, which the zeroed struct already holds. With
    // Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

const sockaddr* Generic(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

void SetTimeout(int descriptor, int option, milliseconds wait) {
    // timeval wants whole seconds and a remainder: 2500 ms becomes 2 s and 500000 us. A value of
    // zero would mean waiting without limit, so callers must pass a positive wait.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    timeval value{};
    value.tv_sec = static_cast<time_t>(micros / 1000000);
    value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    ::setsockopt(descriptor, SOL_SOCKET, option, &value, sizeof value);
}

bool SendAll(int descriptor, const char* data, size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and could
        // end the program; here it becomes a false result. A short send goes round the loop with
        // the rest.
        const ssize_t sent = ::send(descriptor, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// One accepted connection: reads the request line, answers it and closes.
class Connection final : public QObject {
  public:
    // The notifier reads m_descriptor, not the moved-from parameter, so m_descriptor must stay
    // declared before it. The owner is the parent and deletes connections still open when it goes.
    Connection(base::UniqueFd descriptor, QObject& owner, std::function<void()> onRequest)
        : QObject(&owner),
          m_descriptor(std::move(descriptor)),
          m_notifier(m_descriptor.Get(), QSocketNotifier::Read, this),
          m_onRequest(std::move(onRequest)) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Connection::Read);
    }

  private:
    void Read() {
        char chunk[kRequestLimit];
        const ssize_t got = ::recv(m_descriptor.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // Zero means the peer closed before a full line came.
        if (got <= 0) {
            Close();
            return;
        }
        m_received.append(chunk, static_cast<qsizetype>(got));
        // A stream may split the line, "rai" and then "se\n", so pieces gather until the newline
        // shows up.
        const qsizetype end = m_received.indexOf('\n');
        if (end < 0) {
            if (m_received.size() > kRequestLimit) {
                Close();
            }
            return;
        }
        // The answer goes out after the callback returns, so a directly connected slot has done
        // its work by then. A failed send changes nothing: the connection closes either way.
        if (m_received.left(end + 1) == kRequest) {
            m_onRequest();
            SendAll(m_descriptor.Get(), kAnswer, sizeof kAnswer - 1);
        }
        Close();
    }

    void Close() {
        // Disabled before the descriptor closes, or it would watch a number the system may hand
        // out again. Deletion is deferred because this runs inside a signal of the notifier, which
        // is a member.
        m_notifier.setEnabled(false);
        m_descriptor.Reset();
        deleteLater();
    }

    base::UniqueFd m_descriptor;
    QSocketNotifier m_notifier;
    std::function<void()> m_onRequest;
    QByteArray m_received;
};

}  // namespace

// For process 4321 and folder /run/user/1000 this gives /run/user/1000/vorn-4321.socket. An empty
// result makes AddressOf return nothing, and both sides then do without the hand-over.
QString HandOverSocketPath(long pid) {
    const QByteArray folder = qgetenv(kRuntimeDirVariable);
    if (folder.isEmpty() || !QDir::isAbsolutePath(QString::fromLocal8Bit(folder)) ||
        !PrivateFolder(folder)) {
        return {};
    }
    return QString::fromLocal8Bit(folder) + QStringLiteral("/vorn-%1.socket").arg(pid);
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent) {
    const QByteArray path = HandOverSocketPath(::getpid()).toLocal8Bit();
    const std::optional<sockaddr_un> address = AddressOf(path);
    if (!address) {
        return;
    }
    // Non-blocking, so that Accept's loop ends when the queue is empty instead of stalling the
    // window.
    base::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) {
        return;
    }
    // The name holds this process's id: what stands there is a dead one's, left by a crash.
    ::unlink(path.constData());
    if (::bind(listener.Get(), Generic(*address), sizeof *address) != 0) {
        return;
    }
    // Set once bind has made the name, so the destructor removes it even if chmod or listen fails,
    // and never unlinks a name this object did not bind.
    m_path = path;
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::listen(listener.Get(), kListenBacklog) != 0) {
        return;
    }
    m_listener = std::move(listener);
    m_notifier = new QSocketNotifier(m_listener.Get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HandOverServer::Accept);
}

HandOverServer::~HandOverServer() {
    if (!m_path.isEmpty()) {
        ::unlink(m_path.constData());
    }
}

void HandOverServer::Accept() {
    // One activation may stand for several waiting clients, so the queue is drained.
    for (;;) {
        base::UniqueFd connection(
            ::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // none left (EAGAIN), or out of descriptors for now
        }
        if (PeerOf(connection.Get()).uid != ::geteuid()) {
            continue;
        }
        new Connection(std::move(connection), *this, [this] { emit ComeForward(); });
    }
}

// True means the other process confirmed the request. On false the caller goes on with its own
// start, so each doubtful case returns false. It blocks, within the time-outs below.
bool AskToComeForward(long pid) {
    const QByteArray path = HandOverSocketPath(pid).toLocal8Bit();
    const std::optional<sockaddr_un> address = AddressOf(path);
    if (!address) {
        return false;
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return false;
    }
    // Blocking, unlike the server's sockets, so the send and receive time-outs take effect.
    const base::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        return false;
    }
    // A Unix socket's connect and send wait at most the send time-out.
    SetTimeout(socket.Get(), SO_SNDTIMEO, kConnectWait);
    if (::connect(socket.Get(), Generic(*address), sizeof *address) != 0) {
        return false;
    }
    // The process that holds the board itself, not whatever took its name.
    const Peer peer = PeerOf(socket.Get());
    if (peer.uid != ::geteuid() || peer.pid != pid) {
        return false;
    }
    if (!SendAll(socket.Get(), kRequest, sizeof kRequest - 1)) {
        return false;
    }
    QByteArray received;
    // One deadline covers the whole answer: if the first piece takes 1200 ms, the next recv may
    // wait 1800 ms at most. A peer sending byte by byte cannot stretch the wait.
    const Clock::time_point deadline = Clock::now() + kAnswerWait;
    while (!received.contains('\n') && received.size() < kRequestLimit) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds::zero()) {
            return false;
        }
        SetTimeout(socket.Get(), SO_RCVTIMEO, left);
        char chunk[kRequestLimit];
        const ssize_t got = ::recv(socket.Get(), chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A receive time-out arrives here as -1, a closed connection as 0.
        if (got <= 0) {
            return false;
        }
        received.append(chunk, static_cast<qsizetype>(got));
    }
    // The loop may also end at the size limit with no newline, hence the check on end.
    const qsizetype end = received.indexOf('\n');
    return end >= 0 && received.left(end + 1) == kAnswer;
}

}  // namespace vorn::ui
