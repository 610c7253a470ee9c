// Creates a dialog's controls from its template and sizes the dialog to hold them.
#pragma once

#include <QDialog>
#include <QSize>
#include <QValidator>
#include <QWidget>
#include <map>
#include <vector>

#include "ui/DialogTemplate.h"
#include "ui/DialogUnits.h"

namespace vorn::ui {

class BuiltDialog {
  public:
    // The control with this id, of this kind. A template without it is a programming error that
    // must not reach the operator: the program stops with a message, in every build.
    template <class Widget>
    Widget* Control(int id) const {
        auto* control = qobject_cast<Widget*>(Find(id));
        if (control == nullptr) {
            Missing(id, Widget::staticMetaObject.className());
        }
        return control;
    }

    std::vector<QWidget*> controls;  // in template order
    QSize clientSize;

  private:
    friend BuiltDialog BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate);
    QWidget* Find(int id) const;
    [[noreturn]] static void Missing(int id, const char* kind);

    std::map<int, QWidget*> m_byId;  // IDC_STATIC rows are not kept: they are never looked up
};

// The controls go into `dialog` (the dialog itself, or the page it scrolls). Its font must be set
// before; it gives the base units, and the pictures scale with them.
BuiltDialog BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate);

// An edit's input limit: text that would make it longer is refused whole, never cut, and the
// refusal beeps (QLineEdit::inputRejected).
class LengthLimit : public QValidator {
  public:
    LengthLimit(qsizetype limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    State validate(QString& input, int& position) const override;

  private:
    qsizetype m_limit;
};

// A control's place in pixels, from its template row and the base units.
QRect ControlGeometry(const ControlTemplate& control, DialogBaseUnits base);

}  // namespace vorn::ui
