// A second start of the program that finds the board held by a vorn of the same user brings that
// one's window to the front instead of opening a window of its own.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vorn::ui {

// Where the vorn running as process `pid` listens: a socket in $XDG_RUNTIME_DIR, which only its
// user can reach. Empty when there is no such folder, or it is not private to this user.
QString HandOverSocketPath(long pid);

// Listens for this process, as long as it lives, where HandOverSocketPath says; takes requests
// only from processes of its own user.
class HandOverServer : public QObject {
    Q_OBJECT

  public:
    explicit HandOverServer(QObject* parent = nullptr);
    bool Listening() const { return m_server.isListening(); }

  signals:
    // Another start of the program asked this one to come to the front.
    void ComeForward();

  private:
    void Accept();

    QLocalServer m_server;
};

// Asks the vorn that runs as process `pid` under this user to come to the front. True once it
// said it did; false when there is none, it is another user's, or it did not answer in time.
bool AskToComeForward(long pid);

}  // namespace vorn::ui
