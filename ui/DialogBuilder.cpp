// Dialog construction from a template: one widget per row, placed by the dialog-unit helper.
#include "ui/DialogBuilder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "ui/Artwork.h"
#include "ui/ResourceIds.h"

namespace vorn::ui {
namespace {

// The sunken edge of a picture: a two-pixel frame around the bitmap.
constexpr int kSunkenFrameWidth = 2;
// Room kept between a control that outgrows the template and the dialog's edge, in dialog units.
constexpr int kEdgeMargin = 6;

QWidget* MakeEdit(const ControlTemplate& control, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame((control.styles & kStyleBorder) != 0);
    if (control.maxLength > 0) {
        // Not setMaxLength: that cuts a paste to fit without a word, and bytes are lost.
        edit->setValidator(new LengthLimit(control.maxLength, edit));
        QObject::connect(edit, &QLineEdit::inputRejected, edit, [] { QApplication::beep(); });
    }
    if ((control.styles & kStyleReadOnly) != 0) {
        // Selectable and copyable, but neither editable nor reached by Tab.
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
    }
    return edit;
}

QWidget* MakeButton(const ControlTemplate& control, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(control.text), parent);
    // Enter presses the focused button only; the dialog decides what Enter does elsewhere.
    button->setAutoDefault(false);
    return button;
}

QWidget* MakeLabel(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(control.text), parent);
    // QLabel otherwise guesses the format and could take template text for markup.
    label->setTextFormat(Qt::PlainText);
    const Qt::Alignment vertical =
        (control.styles & kStyleCentreVertically) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(Qt::AlignLeft | vertical);
    return label;
}

QWidget* MakePicture(const ControlTemplate& control, DialogBaseUnits base, QWidget* parent) {
    auto* picture = new QLabel(parent);
    // Size and device pixel ratio go in separately: the label is laid out in device-independent
    // pixels while the picture is drawn in the screen's own.
    picture->setPixmap(PicturePixmap(control.picture,
                                     ScaledWithBase(PictureSize(control.picture), base),
                                     parent->devicePixelRatioF()));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if ((control.styles & kStyleSunken) != 0) {
        picture->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        // ControlGeometry adds this same width on both sides; if the two differed, the frame would
        // cut into the picture or leave a gap.
        picture->setLineWidth(kSunkenFrameWidth);
    }
    return picture;
}

QWidget* MakeControl(const ControlTemplate& control, DialogBaseUnits base, QWidget* parent) {
    switch (control.kind) {
        case ControlKind::Edit:
            return MakeEdit(control, parent);
        case ControlKind::Button:
            return MakeButton(control, parent);
        case ControlKind::Label:
            return MakeLabel(control, parent);
        case ControlKind::Picture:
            return MakePicture(control, base, parent);
    }
    // A new ControlKind needs its case above, because BuildDialog uses the returned widget without
    // a check.
    return nullptr;
}

// Edits and pictures have empty text in the template, so they need a name of their own; buttons
// and labels can leave it null and are announced by what they show.
QString AccessibleName(const ControlTemplate& control) {
    return QString::fromUtf8(control.accessibleName != nullptr ? control.accessibleName
                                                               : control.text);
}

}  // namespace

QValidator::State LengthLimit::validate(QString& input, int& position) const {
    (void)position;
    return input.size() <= m_limit ? Acceptable : Invalid;
}

QRect ControlGeometry(const ControlTemplate& control, DialogBaseUnits base) {
    const QRect place =
        DialogUnitsToPixels(QRect(control.x, control.y, control.w, control.h), base);
    if (control.kind != ControlKind::Picture) {
        return place;
    }
    // A picture takes its bitmap's size from the control's top-left corner, grown or shrunk
    // with the dialog units, so that it keeps its place beside the controls in any font.
    const int frame = (control.styles & kStyleSunken) != 0 ? 2 * kSunkenFrameWidth : 0;
    const QSize own = ScaledWithBase(PictureSize(control.picture), base);
    // The row's w and h play no part for a picture. The frame is added after scaling: at the
    // template's base units the banner of 253 by 25 with its 2-pixel edge takes 257 by 29.
    return {place.topLeft(), QSize(own.width() + frame, own.height() + frame)};
}

// Gives null for an unknown id. Control() casts the result, so a missing control and one of
// another kind both end in Missing().
QWidget* BuiltDialog::Find(int id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

void BuiltDialog::Missing(int id, const char* kind) {
    qFatal("dialog template has no %s with id %d", kind, id);
}

BuiltDialog BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate) {
    const DialogBaseUnits base = BaseUnitsOf(dialog.font());
    BuiltDialog built;
    QRect extent(QPoint(0, 0),
                 DialogUnitsToPixels(QSize(dialogTemplate.width, dialogTemplate.height), base));
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& row : dialogTemplate.controls) {
        QWidget* control = MakeControl(row, base, &dialog);
        control->setObjectName(QString::fromUtf8(row.identifier));
        control->setProperty(kControlIdProperty, row.id);
        control->setAccessibleName(AccessibleName(row));
        if (row.accessibleDescription != nullptr) {
            control->setAccessibleDescription(QString::fromUtf8(row.accessibleDescription));
        }
        control->setGeometry(ControlGeometry(row, base));
        if ((row.styles & kStyleTabStop) != 0) {
            control->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop != nullptr) {
                QWidget::setTabOrder(previousTabStop, control);
            }
            previousTabStop = control;
        } else if (row.kind != ControlKind::Edit) {
            control->setFocusPolicy(Qt::NoFocus);
        }
        const QRect reach = control->geometry().marginsAdded(
            QMargins(0, 0, HorizontalPixels(kEdgeMargin, base), VerticalPixels(kEdgeMargin, base)));
        extent = extent.united(reach);
        built.controls.push_back(control);
        if (row.id != IDC_STATIC && !built.m_byId.emplace(row.id, control).second) {
            qFatal("dialog template has id %d twice", row.id);
        }
    }
    built.clientSize = extent.size();
    return built;
}

}  // namespace vorn::ui
