// The main dialog's construction, start-up report, window menu, keys and message boxes.
#include "ui/UtilityDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "adapter/SearchReport.h"
#include "ui/AboutBox.h"
#include "ui/ApplicationName.h"
#include "ui/Artwork.h"
#include "ui/BusLogWindow.h"
#include "ui/DialogBuilder.h"
#include "ui/DialogFont.h"
#include "ui/DialogTemplates.h"
#include "ui/KeyRepeatFilter.h"
#include "ui/ResourceIds.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

namespace vorn::ui {
namespace {

// An ordinary top-level window (a taskbar entry, transient for nothing): a caption bar with the
// window menu and the close box, and no other window button; Maximise only where the page
// scrolls, the one case where a larger window shows more.
constexpr Qt::WindowFlags kDialogFrame = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

// A box shown before the dialog is: the frame of a box, as a window of its own.
constexpr Qt::WindowFlags kBoxAloneFrame = Qt::Window | Qt::CustomizeWindowHint |
                                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowCloseButtonHint;

// Room the window manager's title bar takes beside a caption (icon, buttons, padding), in lines
// of the box's font.
constexpr int kTitleBarLines = 8;

void RunModally(QMessageBox& box) {
    box.exec();
}

// A box sizes itself to its text; a short text under a long caption would cut the caption.
void MakeRoomForCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont title = box.font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    const int width =
        metrics.horizontalAdvance(box.windowTitle()) + kTitleBarLines * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The details of a box (a /dev/serial/by-id/... path) are read a line at a time: the box is made
// wide enough for the longest line, up to this share of the screen, and lines never wrap.
constexpr int kDetailsScreenPercent = 90;

void FitDetails(QMessageBox& box) {
    auto* details = box.findChild<QTextEdit*>();
    if (details == nullptr) {
        return;
    }
    details->setLineWrapMode(QTextEdit::NoWrap);
    const QFontMetrics metrics(details->font());
    int widest = 0;
    for (const QString& line : box.detailedText().split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const int chrome = 2 * details->frameWidth() + 2 * metrics.averageCharWidth() +
                       details->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int limit = box.screen()->availableGeometry().width() * kDetailsScreenPercent / 100;
    details->setMinimumWidth(std::min(widest + chrome, limit));
}

// Keeps a box centred over the dialog (or the screen, before the dialog shows) as it grows:
// "Show Details..." makes it taller and wider from its top-left corner otherwise.
class KeepCentred : public QObject {
  public:
    KeepCentred(QWidget& box, const QWidget& over) : QObject(&box), m_box(box), m_over(over) {
        box.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_box &&
            (event->type() == QEvent::Show || event->type() == QEvent::Resize) &&
            m_box.isVisible()) {
            const QPoint centre = m_over.isVisible() ? m_over.frameGeometry().center()
                                                     : m_box.screen()->availableGeometry().center();
            const QRect frame = m_box.frameGeometry();
            m_box.move(m_box.pos() + centre - frame.center());
        }
        return false;
    }

  private:
    QWidget& m_box;
    const QWidget& m_over;
};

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
    // A screen too small for the dialog in its font gets it in a smaller one.
    const QSize room = ClientRoom(screen()->availableGeometry(), EstimatedFrame(DialogFont()));
    setFont(FontToFit(DialogFont(), QSize(dialogTemplate.width, dialogTemplate.height), room));
    const BuiltDialog built = BuildDialog(*this, dialogTemplate);
    LayOut(built, room);
    DoDataExchange(built);
    ConnectButtons(built);
    BuildSystemMenu();
    new KeyRepeatFilter(*this);
    for (QWidget* control : built.controls) {
        control->installEventFilter(this);
    }
}

CUtilityDlg::~CUtilityDlg() {
    m_adapter.SetExchangeObserver({});
}

void CUtilityDlg::LayOut(const BuiltDialog& built, const QSize& room) {
    if (built.clientSize.width() <= room.width() && built.clientSize.height() <= room.height()) {
        setFixedSize(built.clientSize);
        return;
    }
    // Even the smallest readable font leaves it too large: the controls go onto a page that
    // scrolls inside a window that fits, and that may grow (Maximise) up to the whole page.
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("DialogPage"));
    m_page->setFixedSize(built.clientSize);
    for (QWidget* control : built.controls) {
        control->setParent(m_page);
        control->show();
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("DialogScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize whole = built.clientSize + QSize(bar, bar);
    setMaximumSize(whole);
    setMinimumSize(QSize(4 * bar, 4 * bar).boundedTo(room));
    resize(whole.boundedTo(room));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
}

void CUtilityDlg::KeepOnScreen() {
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect placed = PlacedWithin(frame, available);
    if (placed.topLeft() != frame.topLeft()) {
        move(placed.topLeft());  // a window's position is its frame's
    }
}

void CUtilityDlg::DoDataExchange(const BuiltDialog& built) {
    m_editWriteData2 = built.Control<QLineEdit>(IDC_WRITE_DATA2);
    m_editWriteData1 = built.Control<QLineEdit>(IDC_WRITE_DATA1);
    m_editStatus = built.Control<QLineEdit>(IDC_STATUS);
    m_editNackData = built.Control<QLineEdit>(IDC_NACK_DATA);
    m_editAckCount = built.Control<QLineEdit>(IDC_ACK_COUNT);
    m_editAckData = built.Control<QLineEdit>(IDC_ACK_DATA);
    m_editAddress = built.Control<QLineEdit>(IDC_ADDRESS);
}

void CUtilityDlg::ConnectButtons(const BuiltDialog& built) {
    using Handler = void (CUtilityDlg::*)();
    const std::pair<int, Handler> routes[] = {
        {IDC_READ_ACK, &CUtilityDlg::OnReadAck},
        {IDC_READ_NACK, &CUtilityDlg::OnReadNack},
        {IDC_WRITE_ADDR, &CUtilityDlg::OnWriteAddr},
        {IDC_WRITE_BYTES1, &CUtilityDlg::OnWriteBytes1},
        {IDC_WRITE_BYTES2, &CUtilityDlg::OnWriteBytes2},
        {IDC_START, &CUtilityDlg::OnStart},
        {IDC_STOP, &CUtilityDlg::OnStop},
        {IDC_READ_ADDR, &CUtilityDlg::OnReadAddr},
        {IDC_EXIT, &CUtilityDlg::OnCancel},
        {IDC_FIND_DEVICES, &CUtilityDlg::OnFindDevices},
        {IDC_RESET_BUS, &CUtilityDlg::OnResetBus},
    };
    for (const auto& [id, handler] : routes) {
        // A lambda keeps OnCancel a virtual call, as the Exit button's route must be. A press
        // that is no input event (a screen reader's action) must not start a second handler
        // while one runs. The handler is copied by name: clang 14 cannot capture a structured
        // binding.
        const bool busButton = id != IDC_EXIT;
        connect(built.Control<QPushButton>(id), &QPushButton::clicked, this,
                [this, handler = handler, busButton] {
                    if (!m_busy && (!busButton || ReadyForPress())) {
                        (this->*handler)();
                    }
                });
    }
}

void CUtilityDlg::BuildSystemMenu() {
    // The window manager owns the title bar's menu; this one stands in for it on right click.
    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName(QStringLiteral("SystemMenu"));
    QAction* close = m_systemMenu->addAction(QString::fromUtf8(kCloseItem));
    close->setData(SC_CLOSE);
    // Beside the About item, which ends the menu after its separator as it always has.
    QAction* busLog = m_systemMenu->addAction(QString::fromUtf8(kBusLogItem));
    busLog->setData(IDM_BUSLOG);
    busLog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    busLog->setShortcutContext(Qt::WindowShortcut);
    addAction(busLog);  // Ctrl+L works while the menu is closed
    connect(m_systemMenu, &QMenu::triggered, this,
            [this](QAction* action) { OnSysCommand(action->data().toUInt(), 0); });
}

void CUtilityDlg::AppendAboutItem() {
    const QString text = QString::fromUtf8(kAboutItem);  // IDS_ABOUTBOX
    if (m_systemMenu == nullptr || text.isEmpty()) {
        return;
    }
    m_systemMenu->addSeparator();
    QAction* about = m_systemMenu->addAction(text);
    about->setData(IDM_ABOUTBOX);
}

int CUtilityDlg::DoModal() {
    OnInitDialog();
    // Ended while still being initialised (a signal during the start-up box): never show.
    if (m_cancelled) {
        return QDialog::Rejected;
    }
    // Run as exec() would, but not modal: a modal window is flagged so to the window manager,
    // and some taskbars then list it nowhere. It is the program's only window but its boxes and
    // the bus log, so nothing else is there to block.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

bool CUtilityDlg::OnInitDialog() {
    WatchExchanges();
    AppendAboutItem();
    if (!isVisible()) {
        // Placed where it will show, so that the start-up box is centred on the screen too; the
        // frame it will get wholly on the screen.
        const QRect screen = this->screen()->availableGeometry();
        QRect outer = QRect(QPoint(0, 0), size()).marginsAdded(EstimatedFrame(font()));
        outer.moveCenter(screen.center());
        move(PlacedWithin(outer, screen).topLeft());
    }
    setWindowIcon(m_hIcon);

    SetWindowText(m_editAddress, QString());
    SetWindowText(m_editAckData, QString());
    SetWindowText(m_editAckCount, QString::fromUtf8(kInitialAckCount));
    SetWindowText(m_editNackData, QString());
    SetWindowText(m_editWriteData1, QString());
    SetWindowText(m_editWriteData2, QString());

    LogSearch();
    if (m_adapter.IsFound()) {
        SetStatus(QString::fromUtf8(kStatusWelcome));
    } else {
        ReportNotFound();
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
    if (nID == IDM_BUSLOG) {
        OnBusLog();
        return;
    }
    if ((nID & IDM_ABOUTBOX_MASK) == SC_CLOSE) {
        OnCancel();
    }
    // Every other window command belongs to the window manager.
}

void CUtilityDlg::OnCancel() {
    if (m_busy) {
        m_endRequested = true;
        return;
    }
    m_cancelled = true;
    QDialog::reject();
}

CUtilityDlg::HandlerFrame::HandlerFrame(CUtilityDlg& dlg)
    : m_dlg(dlg), m_guard(dlg, [&dlg] { dlg.OnCancel(); }) {
    m_dlg.m_busy = true;
    m_dlg.m_goneReported = false;
}

CUtilityDlg::HandlerFrame::~HandlerFrame() {
    // Input that came during the last step is still queued: it goes past the guard, and so away.
    QCoreApplication::processEvents();
    m_dlg.m_busy = false;
    if (m_dlg.m_endRequested) {
        m_dlg.OnCancel();
    }
}

void CUtilityDlg::reject() {
    OnCancel();
}

void CUtilityDlg::BringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    // A box that is up stays in front of the dialog and keeps the keyboard.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
    emit BroughtToFront();
}

void CUtilityDlg::NoteDeviceGone() {
    if (m_boardGone || m_adapter.LastExchange().sysError == 0) {
        return;
    }
    m_boardGone = true;
    const QString reason = QString::fromStdString(DeviceGoneText(m_adapter.LastExchange()));
    // The device is not coming back under this descriptor: its lock goes now, so that the board
    // plugged in again is free for whoever searches first.
    m_busThread.Run([this] { m_adapter.ClosePort(); });
    SetStatus(QString::fromUtf8(kStatusBoardDisconnected));
    MessageBox(QString::fromUtf8(kBoxBoardDisconnected), QString::fromUtf8(kCaptionError), reason);
    m_goneReported = true;
}

bool CUtilityDlg::ReadyForPress() {
    if (!m_boardGone && m_adapter.IsFound()) {
        return true;
    }
    // No board is open: it may have been plugged in since. After an unplug a press without it
    // says so and ends; without a board since start-up the press goes on and fails as it always
    // has.
    const bool afterUnplug = m_boardGone;
    {
        const HandlerFrame frame(*this);
        const bool found =
            Bus([this] { return m_adapter.SearchAgain([this] { return EndRequested(); }); });
        LogSearch();
        if (found) {
            m_boardGone = false;
            SetStatus(QString::fromUtf8(kStatusWelcome));
        } else if (afterUnplug && !EndRequested()) {
            ReportNotFound();
        }
    }
    return !m_boardGone && !m_cancelled;
}

void CUtilityDlg::WatchExchanges() {
    // Called on the bus thread; the line is made there, with the exchange's own time, and shown
    // on the dialog's thread in the order the exchanges came.
    m_adapter.SetExchangeObserver([this](const ExchangeRecord& exchange) {
        const QString line = ExchangeLine(exchange, QTime::currentTime());
        QMetaObject::invokeMethod(
            this, [this, line] { LogLine(line); }, Qt::QueuedConnection);
    });
}

void CUtilityDlg::LogLine(const QString& line) {
    m_busLog.Append(line);
    if (m_busLogWindow != nullptr) {
        m_busLogWindow->Appended(line);
    }
}

void CUtilityDlg::LogSearch() {
    LogLine(SearchLine(m_adapter, QTime::currentTime()));
    if (m_busLogWindow != nullptr) {
        m_busLogWindow->SetHeading(BoardHeading(m_adapter));
    }
}

void CUtilityDlg::ClearLog() {
    m_busLog.Clear();
    if (m_busLogWindow != nullptr) {
        m_busLogWindow->Reload();
    }
}

void CUtilityDlg::OnBusLog() {
    if (m_busLogWindow == nullptr) {
        m_busLogWindow = new BusLogWindow(m_busLog, *this);
        m_busLogWindow->SetHeading(BoardHeading(m_adapter));
        connect(m_busLogWindow, &BusLogWindow::ClearRequested, this, &CUtilityDlg::ClearLog);
        new KeyRepeatFilter(*m_busLogWindow);
    }
    m_busLogWindow->show();
    m_busLogWindow->raise();
    m_busLogWindow->activateWindow();
}

void CUtilityDlg::ReportNotFound() {
    SetStatus(QString::fromUtf8(kStatusBoardNotFound));
    MessageBox(NotFoundText(), std::nullopt, NotFoundDetails());
}

void CUtilityDlg::MessageBox(const QString& text, const std::optional<QString>& caption,
                             const QString& details) {
    // Asked to end while a handler still runs: the program is on its way out. A press that met
    // a disconnected board has said all there is to say.
    if (m_cancelled || m_endRequested || m_goneReported) {
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption.value_or(ApplicationName()), text, QMessageBox::Ok,
                    this);
    box.setWindowModality(Qt::ApplicationModal);
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        FitDetails(box);
    }
    MakeRoomForCaption(box);
    new KeepCentred(box, *this);
    if (!isVisible()) {
        // The start-up box comes before the dialog, alone on the screen: an ordinary window of
        // its own (with a taskbar entry), not one transient for a window not yet shown. It
        // stays owned by the dialog.
        box.setWindowFlags(kBoxAloneFrame);
        box.winId();
        box.windowHandle()->setTransientParent(nullptr);
    }
    const NormalCursor pointer;
    m_messageSink(box);
}

void CUtilityDlg::SetMessageSink(MessageSink sink) {
    m_messageSink = sink ? std::move(sink) : MessageSink(RunModally);
}

void CUtilityDlg::SetStatus(const QString& text) {
    if (m_goneReported) {
        return;
    }
    SetWindowText(m_editStatus, text);
    // The field shows a part of a long text (a scan's list); these carry all of it.
    m_editStatus->setToolTip(text);
    m_editStatus->setAccessibleDescription(text);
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
            // The manual is vorn(1); the window has no help of its own to launch.
            event->accept();
            return;
        case Qt::Key_F10:
            // As the Menu key: the window menu at the focused control.
            if (modifiers == Qt::ShiftModifier) {
                event->accept();
                ShowMenuAtFocus();
                return;
            }
            break;
        case Qt::Key_Menu:
            event->accept();
            ShowMenuAtFocus();
            return;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void CUtilityDlg::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    ShowContextMenu(event->globalPos());
}

void CUtilityDlg::ShowContextMenu(const QPoint& globalPos) {
    m_systemMenu->exec(globalPos);
}

void CUtilityDlg::ShowMenuAtFocus() {
    const QWidget* at = focusWidget() != nullptr ? focusWidget() : this;
    ShowContextMenu(at->mapToGlobal(at->rect().center()));
}

bool CUtilityDlg::eventFilter(QObject* watched, QEvent* event) {
    // A field's own Undo/Cut/Copy menu stays on the mouse's right button; from the keyboard (the
    // Menu key) every control opens the window menu, as Shift+F10 does.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        ShowMenuAtFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CUtilityDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The frame is known once the window manager has put it on: the whole of it goes on the
        // screen, caption and borders included.
        QTimer::singleShot(0, this, &CUtilityDlg::KeepOnScreen);
        emit Shown();
    }
}

}  // namespace vorn::ui

namespace vorn::ui {

QString CUtilityDlg::NotFoundText() const {
    QString text = QString::fromUtf8(kBoxBoardNotFound);
    if (const std::string busy = BusyPortsText(m_adapter); !busy.empty()) {
        text += QStringLiteral("\n\n") + QString::fromStdString(busy);
    }
    return text;
}

QString CUtilityDlg::NotFoundDetails() const {
    // The adapter words why each port was not the board, names escaped, as vorn-cli says it.
    return QString::fromUtf8(kPortsHeading) + u'\n' +
           QString::fromStdString(SearchReport(m_adapter)).trimmed();
}

}  // namespace vorn::ui
