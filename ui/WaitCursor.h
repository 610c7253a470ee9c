// The wait cursor for the length of a scope, restored on every way out of it.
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

}  // namespace vorn::ui
