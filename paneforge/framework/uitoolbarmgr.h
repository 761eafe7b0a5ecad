// CUIToolBarMgr: the toolbar manager of a desktop window: the default
// toolbars with their titles, their default docking, the fonts of combo
// boxes on toolbars, and the saved records of the window's CUIControlBars.
// Module libraries derive their managers from it.
#pragma once

#include "basecraft/rg.h"
#include "platform/ui/gdi.h"
#include "platform/ui/toolbarmgr.h"

class CUIToolBarMgr : public SECToolBarManager {
public:
    // The record kind of a CUIControlBar.
    static constexpr DWORD kControlBarType = 14957;

    explicit CUIToolBarMgr(CFrameWnd* frame);
    ~CUIToolBarMgr() override;

    // The combo-box fonts in the monitors' default face (12 and 24 points); whether both were made.
    int Init();
    // None until the fonts are made; the large one with large buttons.
    CFont* GetFontCombobox();
    void DefineDefaultTool(UINT id, const wchar_t* title, UINT count, UINT* ids, DWORD alignment, UINT dockBarId,
                           UINT dockNextToId, int docked, int visible);
    const std::vector<SECDefaultToolBar>* GetDefaultToolbars() const { return &GetDefaultToolBars(); }
    // Each default toolbar takes its title as window text.
    void UpdateTitles();
    // Tool tips, cool look and large buttons as the other manager has them.
    void SyncManager(CUIToolBarMgr* other);

    DWORD GetBarTypeID(CControlBar* bar) const override;
    std::unique_ptr<SECControlBarInfoEx> CreateControlBarInfoEx(SECControlBarInfo* info) const override;
    void SetDefaultDockState() override;

protected:
    void ReparentToolBars() override;

private:
    RG<CString> m_titles;
    CFont m_fontSmall;
    CFont m_fontLarge;
    bool m_bFontsReady = false;
};
