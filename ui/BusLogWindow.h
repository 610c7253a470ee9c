// The "Bus Log" window: every exchange the dialog made, one line each, to read, select, copy,
// save as a text file and clear.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/BusLog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vorn::ui {

class BusLogWindow : public QWidget {
    Q_OBJECT

  public:
    // A window of its own beside `dialog`, in the dialog's font; it shows `log` and what is
    // appended to it. Both must outlive it.
    BusLogWindow(const BusLog& log, QWidget& dialog);

    // The log has a new line (and maybe lost its oldest), a new heading, or was cleared.
    void Appended(const QString& line);
    void SetHeading(const QString& heading);
    void Reload();

    // Writes the whole log into the file; false (the file as it was, the reason in `error`) when
    // it could not.
    bool SaveTo(const QString& path, QString* error = nullptr) const;
    // The selected lines, or every line when none are selected, to the clipboard.
    void CopyLines() const;
    QString Heading() const { return m_heading; }

  signals:
    void ClearRequested();

  private:
    void Save();
    void ShowDropped();

    const BusLog& m_log;
    QString m_heading;
    QLabel* m_headingLabel = nullptr;
    QLabel* m_droppedLabel = nullptr;
    QPlainTextEdit* m_view = nullptr;
};

}  // namespace vorn::ui
