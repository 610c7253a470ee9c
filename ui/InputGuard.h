// While a handler runs, the operator's input to the dialog is dropped, not saved for later:
// clicks and keys made during a scan must never reach the bus afterwards. Escape asks to end.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace vorn::ui {

class InputGuard : public QObject {
  public:
    // Guards every widget in `window`'s window; message boxes and other windows get their input.
    InputGuard(QWidget& window, std::function<void()> onEscape);
    ~InputGuard() override;
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool IsInWindow(QObject* object) const;

    QWidget& m_window;
    std::function<void()> m_onEscape;
};

}  // namespace vorn::ui
