// CLVComboBtnZoom: the toolbar's editable list of zoom presets. A choice is
// applied by the desktop; a text typed and confirmed with Enter becomes a
// new preset (or, left empty, removes the current one) and zooms the
// active viewport, and the zoom commands of the shortcut table follow.
#pragma once

#include "common/desktop/lvcombobtn.h"

#include "basecraft/ostreltick.h"

class CWnd;

class CLVComboBtnZoom : public CLVComboBtn {
public:
    static constexpr int kWidth = 80;

    CLVComboBtnZoom();
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;

    // Not while the user types in the edit or the list is open.
    void UpdateContents() override;
    void OnNotifyEnterKeyPressed() override;

    // Refills the list when the presets changed since it was last filled;
    // the number of entries.
    int RefreshZoomPresetList();
    // Binds the shortcut table's zoom commands to the presets as they are now.
    static void UpdateZoomShortcuts(CWnd* desktopWnd);

private:
    COstrelTick m_changeTick{0};
};
