// The wait cursor for the length of a scope, restored on every way out of it; and the normal
// pointer for the length of a message box shown under it.
#pragma once

#include <QApplication>
#include <QCursor>

namespace vorn::ui {

class CWaitCursor {
  public:
    CWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// A box waits for the operator, not the program: it shows the ordinary pointer, and the wait
// cursor comes back when it is gone. Without a wait cursor up it changes nothing.
class CNormalCursor {
  public:
    CNormalCursor() : m_bSet(QApplication::overrideCursor() != nullptr) {
        if (m_bSet) {
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        }
    }
    ~CNormalCursor() {
        if (m_bSet) {
            QApplication::restoreOverrideCursor();
        }
    }
    CNormalCursor(const CNormalCursor&) = delete;
    CNormalCursor& operator=(const CNormalCursor&) = delete;

  private:
    bool m_bSet;
};

}  // namespace vorn::ui
