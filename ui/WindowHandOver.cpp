// The hand-over socket: a line "raise" in, a line "raised" out, between processes of one user.
#include "ui/WindowHandOver.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

namespace vorn::ui {
namespace {

constexpr char kRuntimeDirVariable[] = "XDG_RUNTIME_DIR";
constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "raised\n";
constexpr int kRequestLimit = 64;
constexpr int kConnectWaitMs = 1000;
constexpr int kAnswerWaitMs = 3000;  // the other one may be inside a bus exchange or a box

struct Peer {
    uid_t uid = static_cast<uid_t>(-1);
    pid_t pid = 0;
};

Peer PeerOf(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0) {
        return {};
    }
    return {credentials.uid, credentials.pid};
}

// A folder of this user's that no one else may enter or write: then a socket in it is ours too.
bool PrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

QString HandOverSocketPath(long pid) {
    const QByteArray folder = qgetenv(kRuntimeDirVariable);
    if (folder.isEmpty() || !QDir::isAbsolutePath(QString::fromLocal8Bit(folder)) ||
        !PrivateFolder(folder)) {
        return {};
    }
    return QString::fromLocal8Bit(folder) + QStringLiteral("/vorn-%1.socket").arg(pid);
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent) {
    const QString path = HandOverSocketPath(::getpid());
    if (path.isEmpty()) {
        return;
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // The name holds this process's id: what stands there is a dead one's, left by a crash.
    QLocalServer::removeServer(path);
    if (m_server.listen(path)) {
        connect(&m_server, &QLocalServer::newConnection, this, &HandOverServer::Accept);
    }
}

void HandOverServer::Accept() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (PeerOf(socket->socketDescriptor()).uid != ::geteuid()) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kRequestLimit) {
                    socket->abort();
                }
                return;
            }
            if (socket->readLine(kRequestLimit) == kRequest) {
                emit ComeForward();
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool AskToComeForward(long pid) {
    const QString path = HandOverSocketPath(pid);
    if (path.isEmpty()) {
        return false;
    }
    struct stat info {};
    const QByteArray local = path.toLocal8Bit();
    if (::lstat(local.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectWaitMs)) {
        return false;
    }
    // The process that holds the board itself, not whatever took its name.
    const Peer peer = PeerOf(socket.socketDescriptor());
    if (peer.uid != ::geteuid() || peer.pid != pid) {
        return false;
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(kConnectWaitMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs)) {
            return false;
        }
    }
    return socket.readLine(kRequestLimit) == kAnswer;
}

}  // namespace vorn::ui
