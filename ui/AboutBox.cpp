// The About box, built from its template.
#include "ui/AboutBox.h"

#include <QPushButton>

#include "ui/DialogBuilder.h"
#include "ui/DialogFont.h"
#include "ui/DialogTemplates.h"
#include "ui/ResourceIds.h"

namespace vorn::ui {
namespace {

// CustomizeWindowHint turns off the default title bar hints, so the box gets just the title,
// system menu and close button named here.
constexpr Qt::WindowFlags kAboutFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent, kAboutFrame) {
    const DialogTemplate& dialogTemplate = AboutBoxTemplate();
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    setFont(DialogFont());
    const BuiltDialog built = BuildDialog(*this, dialogTemplate);
    setFixedSize(built.clientSize);
    // The template must hold a push button with id IDOK, since the pointer is used unchecked. As
    // the default button it also answers Enter, and accept() ends exec() in DoModal.
    auto* ok = built.Control<QPushButton>(IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutBox::~CAboutBox() = default;

}  // namespace vorn::ui
