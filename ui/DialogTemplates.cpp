// The main dialog's and the About box's controls, in template order (creation and tab order).
#include "ui/DialogTemplates.h"

#include <array>

#include "ui/HexField.h"
#include "ui/ResourceIds.h"
#include "ui/UiTexts.h"

namespace vorn::ui {
namespace {

using K = ControlKind;

constexpr unsigned kInput = kStyleBorder | kStyleTabStop | kStyleAutoScroll;
constexpr unsigned kDefaultButton = kStyleDefault | kStyleTabStop;
// Without the tab stop bit, the builder leaves a read-only edit its click focus: the operator can
// select and copy a result, but Tab goes past it.
constexpr unsigned kResult = kStyleReadOnly | kStyleBorder | kStyleAutoScroll;
// The write handlers give the same kDataLimit to ParseHexField, so changing it moves the field's
// length and the parser's limit together.
constexpr int kDataDigits = static_cast<int>(kDataLimit);

// Tab follows the rows that carry kStyleTabStop: the four input fields first, then the buttons
// from Start to Exit. Moving a row therefore changes the keyboard order. Each id but IDC_STATIC
// may stand here once, or BuildDialog stops the program. The two "Write Byte(s)" buttons show the
// same text, so a description tells them apart for a screen reader. The sizes given for the banner
// and the panel do not set what is drawn; ControlGeometry takes that from PictureSize.
constexpr std::array kUtilityControls{
    ControlTemplate{"IDC_ADDRESS", IDC_ADDRESS, K::Edit, "", 73, 18, 25, 14, kInput, "Address", 0},
    // A data field holds what one press sends, eight bytes, so that nothing typed is dropped.
    ControlTemplate{"IDC_WRITE_DATA1", IDC_WRITE_DATA1, K::Edit, "", 6, 36, 92, 14, kInput,
                    "Write Data 1", 0, kDataDigits},
    ControlTemplate{"IDC_WRITE_DATA2", IDC_WRITE_DATA2, K::Edit, "", 6, 54, 92, 14, kInput,
                    "Write Data 2", 0, kDataDigits},
    ControlTemplate{"IDC_ACK_COUNT", IDC_ACK_COUNT, K::Edit, "", 163, 54, 25, 14, kInput,
                    "Bytes To Read w/ACK", 0},
    ControlTemplate{"IDC_START", IDC_START, K::Button, "Start", 103, 0, 85, 14, kDefaultButton,
                    nullptr, 0},
    ControlTemplate{"IDC_WRITE_ADDR", IDC_WRITE_ADDR, K::Button, "Write Addr Byte", 103, 18, 55, 14,
                    kDefaultButton, nullptr, 0},
    ControlTemplate{"IDC_READ_ADDR", IDC_READ_ADDR, K::Button, "Read Addr Byte", 194, 18, 79, 14,
                    kDefaultButton, nullptr, 0},
    ControlTemplate{"IDC_WRITE_BYTES1", IDC_WRITE_BYTES1, K::Button, "Write Byte(s)", 103, 36, 55,
                    14, kDefaultButton, nullptr, 0, 0, kWriteBytes1Description},
    ControlTemplate{"IDC_READ_NACK", IDC_READ_NACK, K::Button, "Read Byte w/NACK", 194, 36, 79, 14,
                    kDefaultButton, nullptr, 0},
    ControlTemplate{"IDC_WRITE_BYTES2", IDC_WRITE_BYTES2, K::Button, "Write Byte(s)", 103, 54, 55,
                    14, kDefaultButton, nullptr, 0, 0, kWriteBytes2Description},
    ControlTemplate{"IDC_READ_ACK", IDC_READ_ACK, K::Button, "Read Byte(s) w/ACK", 194, 72, 79, 14,
                    kDefaultButton, nullptr, 0},
    ControlTemplate{"IDC_STOP", IDC_STOP, K::Button, "Stop", 103, 89, 86, 14, kDefaultButton,
                    nullptr, 0},
    ControlTemplate{"IDC_FIND_DEVICES", IDC_FIND_DEVICES, K::Button, "Find Device Address(es)", 6,
                    113, 92, 14, kStyleTabStop, nullptr, 0},
    ControlTemplate{"IDC_RESET_BUS", IDC_RESET_BUS, K::Button, "Reset Bus", 103, 113, 116, 14,
                    kStyleTabStop, nullptr, 0},
    ControlTemplate{"IDC_EXIT", IDC_EXIT, K::Button, "Exit", 223, 157, 50, 14, kStyleTabStop,
                    nullptr, 0},
    ControlTemplate{"IDC_NACK_DATA", IDC_NACK_DATA, K::Edit, "", 163, 36, 25, 15, kResult,
                    "Byte Read w/NACK", 0},
    ControlTemplate{"IDC_STATIC", IDC_STATIC, K::Label, "# Bytes To Read w/ACK", 194, 54, 79, 15,
                    kStyleCentreVertically | kStyleGroup, nullptr, 0},
    ControlTemplate{"IDC_ACK_DATA", IDC_ACK_DATA, K::Edit, "", 103, 72, 86, 13, kResult,
                    "Bytes Read w/ACK", 0},
    ControlTemplate{"IDC_STATIC", IDC_STATIC, K::Picture, "", 6, 157, 173, 19, kStyleSunken,
                    kBannerName, IDB_BANNER},
    ControlTemplate{"IDC_STATIC", IDC_STATIC, K::Label, "Status", 6, 128, 32, 8, kStyleGroup,
                    nullptr, 0},
    ControlTemplate{"IDC_STATUS", IDC_STATUS, K::Edit, "", 6, 138, 213, 15, kResult, "Status", 0},
    ControlTemplate{"IDC_STATIC", IDC_STATIC, K::Picture, "", 224, 89, 49, 64, kStyleNone,
                    kPanelName, IDB_PANEL},
};

// The texts end at 40 + 119 = 159 units, clear of the OK button at 178; a longer line needs its
// width checked against that. IDOK is the only row that can be looked up by id.
constexpr std::array kAboutControls{
    ControlTemplate{"IDC_STATIC", IDC_STATIC, K::Picture, "", 11, 17, 20, 20, kStyleNone, kIconName,
                    IDR_MAINFRAME},
    ControlTemplate{"IDC_STATIC", IDC_STATIC, K::Label, kVersionLine, 40, 10, 119, 8,
                    kStyleNoPrefix | kStyleGroup, nullptr, 0},
    ControlTemplate{"IDC_STATIC", IDC_STATIC, K::Label, kLegalNotice, 40, 25, 119, 8, kStyleGroup,
                    nullptr, 0},
    ControlTemplate{"IDOK", IDOK, K::Button, "OK", 178, 7, 50, 14,
                    kStyleDefault | kStyleTabStop | kStyleGroup, nullptr, 0},
};

// A least size, which BuildDialog enlarges when a control with its margin reaches further.
constexpr int kUtilityWidth = 281;
constexpr int kUtilityHeight = 183;
// Leaves one unit to spare: OK ends at 178 + 50 = 228, and the builder's margin of 6 brings it to
// 234.
constexpr int kAboutWidth = 235;
constexpr int kAboutHeight = 55;

}  // namespace

const DialogTemplate& UtilityDialogTemplate() {
    // Built on the first call and kept for the rest of the program, so callers may hold the
    // reference. The template's span only points at the rows, which is why the array has to be a
    // lasting constant and not a local.
    static const DialogTemplate dialog{IDD_UTILITY_DIALOG, kMainCaption, kUtilityWidth,
                                       kUtilityHeight, kUtilityControls};
    return dialog;
}

const DialogTemplate& AboutBoxTemplate() {
    static const DialogTemplate dialog{IDD_ABOUTBOX, kAboutCaption, kAboutWidth, kAboutHeight,
                                       kAboutControls};
    return dialog;
}

}  // namespace vorn::ui
