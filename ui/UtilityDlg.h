// The operator's main dialog: fields, bus buttons, pictures, the window menu and message boxes.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "adapter/BusAdapter.h"

class QLineEdit;
class QMenu;
class QMessageBox;

namespace vorn::ui {

class CUtilityDlg : public QDialog {
    Q_OBJECT

  public:
    // Receives every message box once it is built; the default runs it modally.
    using MessageSink = std::function<void(QMessageBox&)>;

    // The dialog talks to this adapter only; it must outlive the dialog.
    explicit CUtilityDlg(CBusAdapter& adapter, QWidget* parent = nullptr);
    ~CUtilityDlg() override;

    // Initialises the dialog (before it is shown), then runs it until it ends.
    int DoModal();
    // Fills the fields, adds the About item and reports whether the adapter was found.
    bool OnInitDialog();

    // Window-menu commands: ids 16 to 31 open the About box, Close ends the dialog.
    void OnSysCommand(unsigned nID, long lParam);
    // Ends the dialog with the cancel result; every way of closing the window comes here.
    virtual void OnCancel();
    // F1: the program ships no help content.
    void OnHelp();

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
    void MessageBox(const QString& text, const std::optional<QString>& caption = std::nullopt);
    void SetMessageSink(MessageSink sink);

    // The window menu that the dialog's context menu shows.
    QMenu* SystemMenu() const { return m_pSystemMenu; }
    const QIcon& Icon() const { return m_hIcon; }

  signals:
    // The dialog has been shown for the first time.
    void Shown();

  protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void DoDataExchange();
    void ConnectButtons();
    void BuildSystemMenu();
    void AppendAboutItem();
    // Shared by Write Addr Byte and Read Addr Byte: `readBit` is added to the even address.
    void SendAddress(std::uint8_t readBit, const char* statusDone, const char* statusFailed);
    // Shared by the two Write Byte(s) buttons.
    void WriteBytesFrom(QLineEdit* field);
    void SetStatus(const QString& text);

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
    QMenu* m_pSystemMenu = nullptr;
    MessageSink m_messageSink;
    bool m_bShown = false;
    bool m_bCancelled = false;
};

// Replaces a field's whole text and shows it from its first character.
void SetWindowText(QLineEdit* field, const QString& text);

}  // namespace vorn::ui
