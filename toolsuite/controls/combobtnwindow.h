// CLVComboBtnWindow: the toolbar list of the active viewport's window
// presets; the desktop applies a choice. Its list is rebuilt only when the
// preset names changed, its selection follows the viewport's window.
#pragma once

#include "common/desktop/lvcombobtn.h"

class CLVComboBtnWindow : public CLVComboBtn {
public:
    static constexpr int kWidth = 150;

    CLVComboBtnWindow();
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;

    void UpdateContents() override;
};
