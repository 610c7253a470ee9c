// A dialog template: the controls of a dialog with their kinds, texts and places in dialog units.
#pragma once

#include <span>

namespace vorn::ui {

enum class ControlKind { Edit, Button, Label, Picture };

// Style bits of a control, as the template lists them.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStyleBorder = 1U << 0,
    kStyleTabStop = 1U << 1,
    kStyleAutoScroll = 1U << 2,
    kStyleDefault = 1U << 3,  // drawn as a default push-button; Enter is still the focus's own
    kStyleReadOnly = 1U << 4,
    kStyleGroup = 1U << 5,
    kStyleCentreVertically = 1U << 6,
    kStyleSunken = 1U << 7,    // static edge and client edge
    kStyleNoPrefix = 1U << 8,  // an ampersand shows as itself
};

struct ControlTemplate {
    const char* identifier;  // becomes the control's object name
    int id;
    ControlKind kind;
    const char* text;  // label and button text; empty for edits and pictures
    int x, y, w, h;    // dialog units
    unsigned styles;
    const char* accessibleName;  // nullptr: the control's text
    int picture;                 // resource id shown by a picture control, 0 otherwise
    int maxLength = 0;           // characters an edit accepts; 0: no limit of its own
    const char* accessibleDescription = nullptr;  // what a screen reader adds to the name
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width, height;  // dialog units
    std::span<const ControlTemplate> controls;
};

}  // namespace vorn::ui
