// One keystroke is one press: the keyboard's auto-repeat of a held key never presses a button.
#pragma once

#include <QObject>
#include <map>

class QWidget;

namespace vorn::ui {

// Drops the auto-repeated presses and releases of Enter, Return and Escape, and of Space on a
// button, meant for the window or for any window it owns (its message boxes, the About box).
// A key held down thus presses once, and one still held when a box closes presses nothing. The
// repeats are known by Qt's mark, or by a press that comes at the very time of its key's release.
// Lives as long as the window, which it is a child of.
class KeyRepeatFilter : public QObject {
  public:
    explicit KeyRepeatFilter(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static bool IsOneKeystrokeKey(int key, QObject* watched);
    bool Concerns(QObject* watched) const;

    QWidget& m_window;
    std::map<int, quint64> m_releasedAt;  // the event time of each key's last release
};

}  // namespace vorn::ui
