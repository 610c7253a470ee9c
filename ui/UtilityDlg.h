// The operator's main dialog: fields, bus buttons, pictures, the window menu and message boxes.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "adapter/BusAdapter.h"
#include "ui/BusLog.h"
#include "ui/BusThread.h"
#include "ui/InputGuard.h"
#include "ui/WaitCursor.h"

class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QScrollArea;

namespace vorn::ui {

class BuiltDialog;
class BusLogWindow;

class CUtilityDlg : public QDialog {
    Q_OBJECT

  public:
    // Receives every message box once it is built; the default runs it modally.
    using MessageSink = std::function<void(QMessageBox&)>;

    // The dialog talks to this adapter only; it must outlive the dialog. Building the dialog
    // does not touch it (its search may still run): OnInitDialog is the first to.
    explicit CUtilityDlg(CBusAdapter& adapter, QWidget* parent = nullptr);
    ~CUtilityDlg() override;

    // Initialises the dialog (before it is shown), then runs it until it ends.
    int DoModal();
    // Fills the fields, adds the About item and reports whether the adapter was found.
    bool OnInitDialog();

    // Window-menu commands: ids 16 to 31 open the About box, Close ends the dialog.
    void OnSysCommand(unsigned nID, long lParam);
    // Ends the dialog with the cancel result; every way of closing the window comes here. While a
    // handler runs, the end waits for it (a scan ends at its next address).
    virtual void OnCancel();
    // Brings the window (and a box that is up) to the front: another start of the program asked.
    void BringToFront();

    // The bus buttons.
    void OnStart();
    void OnStop();
    void OnWriteAddr();
    void OnReadAddr();
    void OnWriteBytes1();
    void OnWriteBytes2();
    void OnReadNack();
    void OnReadAck();
    void OnResetBus();
    void OnFindDevices();

    // A modal box owned by the dialog, one OK button, no icon; no caption: the application name.
    // `details` go under the box's "Show Details...".
    void MessageBox(const QString& text, const std::optional<QString>& caption = std::nullopt,
                    const QString& details = {});
    void SetMessageSink(MessageSink sink);

    // Opens the "Bus Log" window (made at its first opening) and brings it to the front.
    void OnBusLog();
    // The log of every exchange and search since start (or the last Clear), and its window when
    // it has been opened.
    const BusLog& Log() const { return m_busLog; }
    BusLogWindow* LogWindow() const { return m_busLogWindow; }
    // The controls' page scrolls: the screen is too small for the dialog even in the smallest font.
    bool Scrolls() const { return m_scroll != nullptr; }

    // The window menu that the dialog's context menu shows.
    QMenu* SystemMenu() const { return m_systemMenu; }
    const QIcon& Icon() const { return m_hIcon; }

  signals:
    // The dialog has been shown for the first time.
    void Shown();
    // BringToFront has raised the window.
    void BroughtToFront();

  protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The Menu key in any control opens the window menu, as Shift+F10 does.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What every bus handler runs inside: the wait cursor, input to the dialog dropped while it
    // runs, and an end asked for meanwhile carried out once it is over.
    class HandlerFrame {
      public:
        explicit HandlerFrame(CUtilityDlg& dlg);
        ~HandlerFrame();
        HandlerFrame(const HandlerFrame&) = delete;
        HandlerFrame& operator=(const HandlerFrame&) = delete;

      private:
        CUtilityDlg& m_dlg;
        WaitCursor m_wait;
        InputGuard m_guard;
    };

    // Bus work runs off the dialog's thread, which keeps painting and answering meanwhile. Once
    // it has met a serial device that is gone, the press says so and nothing else.
    template <class Work>
    auto Bus(Work&& work) {
        struct GoneCheck {
            CUtilityDlg& dlg;
            ~GoneCheck() { dlg.NoteDeviceGone(); }
        } check{*this};
        return m_busThread.Run(std::forward<Work>(work));
    }
    bool EndRequested() const { return m_endRequested.load(); }
    void NoteDeviceGone();
    // Before a press: after a disconnect the board is searched for again. False: the press ends.
    bool ReadyForPress();
    void ShowContextMenu(const QPoint& globalPos);
    void ShowMenuAtFocus();
    // Before showing: the controls in a font that fits the screen, scrolled where even the
    // smallest does not; the window made wholly visible once shown.
    void LayOut(const BuiltDialog& built, const QSize& room);
    void KeepOnScreen();
    // The bus log: every exchange through the adapter's observer, every search's outcome.
    void WatchExchanges();
    void LogLine(const QString& line);
    void LogSearch();
    void ClearLog();

    void DoDataExchange(const BuiltDialog& built);
    void ConnectButtons(const BuiltDialog& built);
    void BuildSystemMenu();
    void AppendAboutItem();
    // Shared by Write Addr Byte and Read Addr Byte: `readBit` is added to the even address.
    void SendAddress(std::uint8_t readBit, const char* statusDone, const char* statusFailed);
    // Shared by the two Write Byte(s) buttons.
    void WriteBytesFrom(QLineEdit* field);
    void SetStatus(const QString& text);
    // "VORN Board Not Found", and who holds the ports that were busy.
    QString NotFoundText() const;
    QString NotFoundDetails() const;
    void ReportNotFound();

    CBusAdapter& m_adapter;
    // Bound to their controls by DoDataExchange, in this order.
    QLineEdit* m_editWriteData2 = nullptr;
    QLineEdit* m_editWriteData1 = nullptr;
    QLineEdit* m_editStatus = nullptr;
    QLineEdit* m_editNackData = nullptr;
    QLineEdit* m_editAckCount = nullptr;
    QLineEdit* m_editAckData = nullptr;
    QLineEdit* m_editAddress = nullptr;
    QIcon m_hIcon;
    QMenu* m_systemMenu = nullptr;
    QWidget* m_page = nullptr;        // holds the controls where they scroll
    QScrollArea* m_scroll = nullptr;  // only where the page does not fit the screen
    BusLog m_busLog;
    BusLogWindow* m_busLogWindow = nullptr;
    MessageSink m_messageSink;
    bool m_shown = false;
    bool m_cancelled = false;
    bool m_busy = false;                      // a handler runs
    std::atomic<bool> m_endRequested{false};  // asked to end while busy; the scan looks at it
    bool m_boardGone = false;     // the serial device went away: the next press searches again
    bool m_goneReported = false;  // this press has said so and says nothing more
    BusThread m_busThread;
};

// Replaces a field's whole text and shows it from its first character.
void SetWindowText(QLineEdit* field, const QString& text);

}  // namespace vorn::ui
