// The two dialog templates of the program: the main dialog and the About box.
#pragma once

#include "ui/DialogTemplate.h"

namespace vorn::ui {

const DialogTemplate& UtilityDialogTemplate();  // IDD_UTILITY_DIALOG
const DialogTemplate& AboutBoxTemplate();       // IDD_ABOUTBOX

}  // namespace vorn::ui
