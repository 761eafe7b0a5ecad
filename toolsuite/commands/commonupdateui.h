// CCommonUpdateUI: the enabling and marking rules ToolSuite gives commands
// of every desktop (menus, toolbars, tool-tab buttons), and the refresh of
// its toolbar combos and cine speed controls. One process-wide target, asked after the common
// command handler; it keeps no state between calls.
#pragma once

#include "platform/ui/cmdtarget.h"

class CCmdUI;

class CCommonUpdateUI : public CCmdTarget {
public:
    static CCommonUpdateUI* Instance();

protected:
    void OnUpdateStudyEdit(CCmdUI* cmdUI);
    void OnUpdatePresentationStateChange(CCmdUI* cmdUI);
    void OnUpdateHasImage(CCmdUI* cmdUI);
    void OnUpdateNever(CCmdUI* cmdUI);
    void OnUpdateTrueSize(CCmdUI* cmdUI);
    void OnUpdateCaliper(CCmdUI* cmdUI);
    void OnUpdateCustomize(CCmdUI* cmdUI);
    void OnUpdateUndo(CCmdUI* cmdUI);
    void OnUpdateStaticImage(CCmdUI* cmdUI);
    void OnUpdateCinePaused(CCmdUI* cmdUI);
    void OnUpdateZoom(CCmdUI* cmdUI);
    void OnUpdateCombo(CCmdUI* cmdUI);
    void OnUpdateCineSpeed(CCmdUI* cmdUI);
    void OnUpdateCineSpeedIndicator(CCmdUI* cmdUI);

    DECLARE_MESSAGE_MAP()
};
