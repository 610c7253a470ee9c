// One keystroke is one press: the keyboard's auto-repeat of a held key never presses a button.
#pragma once

#include <QObject>

class QWidget;

namespace vorn::ui {

// Drops the auto-repeated presses and releases of Enter, Return and Escape, and of Space on a
// button, meant for the window or for any window it owns (its message boxes, the About box).
// A key held down thus presses once, and one still held when a box closes presses nothing.
// Lives as long as the window, which it is a child of.
class KeyRepeatFilter : public QObject {
  public:
    explicit KeyRepeatFilter(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Concerns(QObject* watched) const;

    QWidget& m_window;
};

}  // namespace vorn::ui
