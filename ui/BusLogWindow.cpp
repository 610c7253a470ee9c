// The bus log's window: a heading, the note of dropped lines, the lines, and four buttons.
#include "ui/BusLogWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vorn::ui {
namespace {

// A first size that shows a whole line and a screenful of exchanges, in characters of the font.
constexpr int kColumns = 72;
constexpr int kRows = 20;
// Percentage of the available screen area that the first size may fill, applied to width and
// height separately.
constexpr int kScreenPercent = 90;

}  // namespace

BusLogWindow::BusLogWindow(const BusLog& log, QWidget& dialog)
    : QWidget(&dialog, Qt::Window), m_log(log) {
    setObjectName(QStringLiteral("BusLog"));
    setWindowTitle(QStringLiteral("Bus Log"));
    setAccessibleName(QStringLiteral("Bus Log"));
    // A window of its own still takes the dialog's font (and its smaller one on a small screen).
    setAttribute(Qt::WA_WindowPropagation);
    // Set before the size is worked out below, which measures this font.
    setFont(dialog.font());

    m_headingLabel = new QLabel(this);
    m_headingLabel->setObjectName(QStringLiteral("BusLogHeading"));
    // The heading carries text that came from the board; as plain text, anything in it that looks
    // like markup is shown literally.
    m_headingLabel->setTextFormat(Qt::PlainText);
    m_headingLabel->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
    m_droppedLabel = new QLabel(this);
    m_droppedLabel->setObjectName(QStringLiteral("BusLogDropped"));
    m_droppedLabel->setTextFormat(Qt::PlainText);
    m_droppedLabel->hide();

    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("BusLogLines"));
    m_view->setReadOnly(true);
    // Without wrapping, each exchange stays on one row and the padded columns line up.
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The view has the same bound as the log, so appending a line to a full view removes its
    // oldest block just as the log removed its oldest line. The two stay in step without a reload.
    // Qt reads a bound of 0 as no limit, unlike BusLog, which would then keep nothing.
    m_view->setMaximumBlockCount(static_cast<int>(log.MaxLines()));
    m_view->setAccessibleName(QStringLiteral("Exchanges"));
    m_view->setAccessibleDescription(
        QStringLiteral("One line per exchange: time, command bytes, reply bytes, verdict"));
    m_headingLabel->setBuddy(m_view);

    auto* copy = new QPushButton(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("BusLogCopy"));
    auto* save = new QPushButton(QStringLiteral("&Save As..."), this);
    save->setObjectName(QStringLiteral("BusLogSave"));
    auto* clear = new QPushButton(QStringLiteral("C&lear"), this);
    clear->setObjectName(QStringLiteral("BusLogClear"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BusLogClose"));
    for (QPushButton* button : {copy, save, clear, close}) {
        button->setAutoDefault(false);
    }
    connect(copy, &QPushButton::clicked, this, &BusLogWindow::CopyLines);
    connect(save, &QPushButton::clicked, this, &BusLogWindow::Save);
    // The window holds the log as const and cannot empty it, so the click is passed on as a
    // signal. Whoever clears the log must then call Reload, or the old lines stay on view.
    connect(clear, &QPushButton::clicked, this, &BusLogWindow::ClearRequested);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget does not close on Escape by itself as a QDialog does. Closing only hides the
    // window, since it is not set to be deleted on close, so it can be shown again with its
    // contents.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(save);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headingLabel);
    layout->addWidget(m_droppedLabel);
    // The only row with a stretch factor: extra height goes to the lines.
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    const QFontMetrics metrics(font());
    const QSize wanted(metrics.averageCharWidth() * kColumns, metrics.lineSpacing() * kRows);
    const QSize screen = dialog.screen()->availableGeometry().size() * kScreenPercent / 100;
    resize(wanted.boundedTo(screen));
    // Brings in the lines logged before this window existed.
    Reload();
}

void BusLogWindow::SetHeading(const QString& heading) {
    // Kept apart from the label because saving and copying the whole log put it at the top. Until
    // it is set, that first line is empty.
    m_heading = heading;
    m_headingLabel->setText(heading);
    m_headingLabel->setAccessibleName(heading);
}

// To be called after the log has taken the same line: the text comes from the argument, but the
// dropped count is read from the log and would otherwise lag behind.
void BusLogWindow::Appended(const QString& line) {
    m_view->appendPlainText(line);
    ShowDropped();
}

// Rebuilds the view from the log, which also discards any selection. The cursor then moves to the
// end so that the newest line is in sight.
void BusLogWindow::Reload() {
    QStringList lines;
    for (const QString& line : m_log.Lines()) {
        lines << line;
    }
    m_view->setPlainText(lines.join(u'\n'));
    m_view->moveCursor(QTextCursor::End);
    ShowDropped();
}

void BusLogWindow::ShowDropped() {
    const QString dropped = m_log.DroppedText();
    m_droppedLabel->setText(dropped);
    // Hidden while nothing was dropped, so that the empty label takes no room in the layout.
    m_droppedLabel->setVisible(!dropped.isEmpty());
}

bool BusLogWindow::SaveTo(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // open or write leaves an existing file untouched. The chain stops at the first failing step,
    // whose reason errorString then gives. Text mode writes the platform's line endings.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) &&
        file.write(m_log.FileText(m_heading).toUtf8()) >= 0 && file.commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = file.errorString();
    }
    return false;
}

void BusLogWindow::CopyLines() const {
    const QTextCursor cursor = m_view->textCursor();
    QString text;
    if (cursor.hasSelection()) {
        // Whole lines: from the first selected line's start to the last one's end.
        const QTextDocument* document = m_view->document();
        // A selection of a few characters is widened to its whole line. The walk ends at the block
        // holding the selection's end, which may be the first block itself.
        const QTextBlock first = document->findBlock(cursor.selectionStart());
        const QTextBlock last = document->findBlock(cursor.selectionEnd());
        QStringList lines;
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            lines << block.text();
            if (block == last) {
                break;
            }
        }
        text = lines.join(u'\n') + u'\n';
    } else {
        // Without a selection the text comes from the log, not the view, and equals what Save
        // writes, heading and dropped note included.
        text = m_log.FileText(m_heading);
    }
    QApplication::clipboard()->setText(text);
}

void BusLogWindow::Save() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Bus Log"), QStringLiteral("vorn-bus-log.txt"),
        QStringLiteral("Text files (*.txt);;All files (*)"));
    // An empty path means the file dialog was cancelled, so nothing is written or reported.
    if (path.isEmpty()) {
        return;
    }
    if (QString error; !SaveTo(path, &error)) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(),
                        QStringLiteral("The Bus Log Could Not Be Saved\n\n%1: %2").arg(path, error),
                        QMessageBox::Ok, this);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    }
}

}  // namespace vorn::ui
