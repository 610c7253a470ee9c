// The wait cursor for the length of a scope, restored on every way out of it; and the normal
// pointer for the length of a message box shown under it.
#pragma once

#include <QApplication>
#include <QCursor>

namespace vorn::ui {

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A box waits for the operator, not the program: it shows the ordinary pointer, and the wait
// cursor comes back when it is gone. Without a wait cursor up it changes nothing.
class NormalCursor {
  public:
    NormalCursor() : m_set(QApplication::overrideCursor() != nullptr) {
        if (m_set) {
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        }
    }
    ~NormalCursor() {
        if (m_set) {
            QApplication::restoreOverrideCursor();
        }
    }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

  private:
    bool m_set;
};

}  // namespace vorn::ui
