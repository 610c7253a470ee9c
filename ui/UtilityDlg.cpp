// The main dialog's construction, start-up report, window menu, keys and message boxes.
#include "ui/UtilityDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "ui/AboutBox.h"
#include "ui/ApplicationName.h"
#include "ui/Artwork.h"
#include "ui/DialogBuilder.h"
#include "ui/DialogFont.h"
#include "ui/DialogTemplates.h"
#include "ui/ResourceIds.h"
#include "ui/UiTexts.h"

namespace vorn::ui {
namespace {

// A caption bar with the window menu and the close box, and no other window button.
constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

void RunModally(QMessageBox& box) {
    box.exec();
}

}  // namespace

void SetWindowText(QLineEdit* field, const QString& text) {
    field->setText(text);
    field->setCursorPosition(0);
}

CUtilityDlg::CUtilityDlg(CBusAdapter& adapter, QWidget* parent)
    : QDialog(parent, kDialogFrame),
      m_adapter(adapter),
      m_hIcon(MainIcon()),
      m_messageSink(RunModally) {
    const DialogTemplate& dialogTemplate = UtilityDialogTemplate();
    setObjectName(QStringLiteral("IDD_UTILITY_DIALOG"));
    setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    setFont(DialogFont());
    const BuiltDialog built = BuildDialog(*this, dialogTemplate);
    setFixedSize(built.clientSize);
    DoDataExchange();
    ConnectButtons();
    BuildSystemMenu();
}

CUtilityDlg::~CUtilityDlg() = default;

void CUtilityDlg::DoDataExchange() {
    const auto bind = [this](QLineEdit*& member, const char* identifier) {
        member = findChild<QLineEdit*>(QString::fromLatin1(identifier));
        Q_ASSERT(member != nullptr);
    };
    bind(m_editWriteData2, "IDC_WRITE_DATA2");
    bind(m_editWriteData1, "IDC_WRITE_DATA1");
    bind(m_editStatus, "IDC_STATUS");
    bind(m_editNackData, "IDC_NACK_DATA");
    bind(m_editAckCount, "IDC_ACK_COUNT");
    bind(m_editAckData, "IDC_ACK_DATA");
    bind(m_editAddress, "IDC_ADDRESS");
}

void CUtilityDlg::ConnectButtons() {
    using Handler = void (CUtilityDlg::*)();
    const std::pair<const char*, Handler> routes[] = {
        {"IDC_READ_ACK", &CUtilityDlg::OnReadAck},
        {"IDC_READ_NACK", &CUtilityDlg::OnReadNack},
        {"IDC_WRITE_ADDR", &CUtilityDlg::OnWriteAddr},
        {"IDC_WRITE_BYTES1", &CUtilityDlg::OnWriteBytes1},
        {"IDC_WRITE_BYTES2", &CUtilityDlg::OnWriteBytes2},
        {"IDC_START", &CUtilityDlg::OnStart},
        {"IDC_STOP", &CUtilityDlg::OnStop},
        {"IDC_READ_ADDR", &CUtilityDlg::OnReadAddr},
        {"IDC_EXIT", &CUtilityDlg::OnCancel},
        {"IDC_FIND_DEVICES", &CUtilityDlg::OnFindDevices},
        {"IDC_RESET_BUS", &CUtilityDlg::OnResetBus},
    };
    for (const auto& [identifier, handler] : routes) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(identifier));
        Q_ASSERT(button != nullptr);
        // A lambda keeps OnCancel a virtual call, as the Exit button's route must be. The handler
        // is copied by name: clang 14 cannot capture a structured binding.
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { (this->*handler)(); });
    }
}

void CUtilityDlg::BuildSystemMenu() {
    // The window manager owns the title bar's menu; this one stands in for it on right click.
    m_pSystemMenu = new QMenu(this);
    m_pSystemMenu->setObjectName(QStringLiteral("SystemMenu"));
    QAction* close = m_pSystemMenu->addAction(QString::fromUtf8(kCloseItem));
    close->setData(SC_CLOSE);
    connect(m_pSystemMenu, &QMenu::triggered, this,
            [this](QAction* action) { OnSysCommand(action->data().toUInt(), 0); });
}

void CUtilityDlg::AppendAboutItem() {
    const QString text = QString::fromUtf8(kAboutItem);  // IDS_ABOUTBOX
    if (m_pSystemMenu == nullptr || text.isEmpty()) {
        return;
    }
    m_pSystemMenu->addSeparator();
    QAction* about = m_pSystemMenu->addAction(text);
    about->setData(IDM_ABOUTBOX);
}

int CUtilityDlg::DoModal() {
    OnInitDialog();
    // Ended while still being initialised (a signal during the start-up box): never show.
    if (m_bCancelled) {
        return QDialog::Rejected;
    }
    return exec();
}

bool CUtilityDlg::OnInitDialog() {
    AppendAboutItem();
    setWindowIcon(m_hIcon);

    SetWindowText(m_editAddress, QString());
    SetWindowText(m_editAckData, QString());
    SetWindowText(m_editAckCount, QString::fromUtf8(kInitialAckCount));
    SetWindowText(m_editNackData, QString());
    SetWindowText(m_editWriteData1, QString());
    SetWindowText(m_editWriteData2, QString());

    if (m_adapter.IsFound()) {
        SetStatus(QString::fromUtf8(kStatusWelcome));
    } else {
        SetStatus(QString::fromUtf8(kStatusBoardNotFound));
        MessageBox(QString::fromUtf8(kBoxBoardNotFound));
    }
    // The first tab stop takes the keyboard focus.
    m_editAddress->setFocus(Qt::OtherFocusReason);
    return true;
}

void CUtilityDlg::OnSysCommand(unsigned nID, long lParam) {
    (void)lParam;
    if ((nID & IDM_ABOUTBOX_MASK) == IDM_ABOUTBOX) {
        CAboutBox about(this);
        about.DoModal();
        return;
    }
    if ((nID & IDM_ABOUTBOX_MASK) == SC_CLOSE) {
        OnCancel();
    }
    // Every other window command belongs to the window manager.
}

void CUtilityDlg::OnCancel() {
    m_bCancelled = true;
    QDialog::reject();
}

void CUtilityDlg::reject() {
    OnCancel();
}

void CUtilityDlg::OnHelp() {
    MessageBox(QString::fromUtf8(kBoxHelpFailed));
}

void CUtilityDlg::MessageBox(const QString& text, const std::optional<QString>& caption) {
    // Ended by a signal while a handler still runs: the program is on its way out.
    if (m_bCancelled) {
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption.value_or(ApplicationName()), text, QMessageBox::Ok,
                    this);
    box.setWindowModality(Qt::ApplicationModal);
    m_messageSink(box);
}

void CUtilityDlg::SetMessageSink(MessageSink sink) {
    m_messageSink = sink ? std::move(sink) : MessageSink(RunModally);
}

void CUtilityDlg::SetStatus(const QString& text) {
    SetWindowText(m_editStatus, text);
}

void CUtilityDlg::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter presses the focused button and nothing else: a stray Enter in a field must
            // neither end the program nor start a bus command.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget());
                button != nullptr && modifiers == Qt::NoModifier) {
                button->click();
            }
            event->accept();
            return;
        case Qt::Key_F1:
            if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
                event->accept();
                OnHelp();
                return;
            }
            break;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void CUtilityDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_pSystemMenu->exec(event->globalPos());
    event->accept();
}

void CUtilityDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bShown) {
        m_bShown = true;
        emit Shown();
    }
}

}  // namespace vorn::ui
