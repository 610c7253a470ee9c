// A second start of the program that finds the board held by a vorn of the same user brings that
// one's window to the front instead of opening a window of its own.
#pragma once

#include <QObject>
#include <QString>

#include "base/UniqueFd.h"

class QSocketNotifier;

namespace vorn::ui {

// Where the vorn running as process `pid` listens: a socket in $XDG_RUNTIME_DIR, which only its
// user can reach. Empty when there is no such folder, or it is not private to this user.
QString HandOverSocketPath(long pid);

// Listens for this process, as long as it lives, where HandOverSocketPath says; takes requests
// only from processes of its own user. A plain Unix socket on the event loop: the toolkit's
// network module would load Kerberos and proxy libraries at every start for this one socket.
class HandOverServer : public QObject {
    Q_OBJECT

  public:
    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;
    bool Listening() const { return m_listener.IsValid(); }

  signals:
    // Another start of the program asked this one to come to the front.
    void ComeForward();

  private:
    void Accept();

    QByteArray m_path;
    base::UniqueFd m_listener;
    QSocketNotifier* m_notifier = nullptr;
};

// Asks the vorn that runs as process `pid` under this user to come to the front. True once it
// said it did; false when there is none, it is another user's, or it did not answer in time.
bool AskToComeForward(long pid);

}  // namespace vorn::ui
