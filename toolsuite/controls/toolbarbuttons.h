// ToolSuite's window buttons of every desktop toolbar: the records through
// which the toolbar makes each button, and the table of the buttons with
// their command ids, window styles and sizes, in the order they join a
// desktop's button map.
#pragma once

#include "platform/ui/toolbtn.h"

#include <array>

// Each record stands beside its class, which it makes.
extern SECButtonClass classCLVComboBtnWindow;
extern SECButtonClass classCLVComboBtnFilter;
extern SECButtonClass classCLVComboBtnZoom;
extern SECButtonClass classCLVComboBtnMaskType;
extern SECButtonClass classCLVCineSpeedBtn;
extern SECButtonClass classCLVCineSpeedIndicator;
extern SECButtonClass classCLVComboBtnPresState;
extern SECButtonClass classCLVComboBtnKeyNote;

namespace NToolSuiteButtons {

// One window button: its id serves as command and as window id; the
// height is a combo box's list height.
struct SButton {
    unsigned id;
    SECButtonClass* buttonClass;
    unsigned long windowStyle;
    unsigned short width;
    unsigned short minimumWidth;
    unsigned long height;
};

const std::array<SButton, 8>& GetButtons();

} // namespace NToolSuiteButtons
