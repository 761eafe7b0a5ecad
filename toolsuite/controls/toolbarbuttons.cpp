/*
 * Holds the fixed table that ties each command id to its button class, style and size.
 */
#include "toolsuite/controls/toolbarbuttons.h"

#include "platform/ui/controls.h"

namespace NToolSuiteButtons {

namespace {

// A drop-down list, and an editable one, with both scroll bars.
constexpr unsigned long kList = WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST;
// Neither style sorts, so entries stay in the order in which they are added.
constexpr unsigned long kEditable = WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWN;

} // namespace

const std::array<SButton, 8>& GetButtons() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::array<SButton, 8> s_buttons = {{
        {30512, &classCLVComboBtnWindow, kList, 150, 40, 350},
        {30515, &classCLVComboBtnFilter, kList, 130, 40, 350},
        {30530, &classCLVComboBtnZoom, kEditable, 80, 60, 550},
        {622, &classCLVComboBtnMaskType, kList, 200, 40, 350},
        {30401, &classCLVCineSpeedBtn, 0, 150, 40, 24},
        {30838, &classCLVCineSpeedIndicator, 0, 70, 70, 24},
        {654, &classCLVComboBtnPresState, kList, 150, 40, 350},
        {656, &classCLVComboBtnKeyNote, kList, 200, 40, 350},
    }};
    return s_buttons;
}

} // namespace NToolSuiteButtons
