// CUICutlineCommandHandler: the cutline commands of one desktop: the display
// mode of the active image's cutlines and which cutline sets it shows. Mode
// and single-set changes reach every image of the active viewport's scope
// as view commands. The desktop owns it as one of its command targets.
#pragma once

#include "pixelvane/orient.h"
#include "platform/ui/cmdtarget.h"

class CCmdUI;
class CUIDeskTop;
class CUIViewport;
class CVImageContext;

class CUICutlineCommandHandler : public CCmdTarget {
public:
    explicit CUICutlineCommandHandler(CUIDeskTop* desktop) : m_desktop(desktop) {}
    CUIDeskTop* GetDeskTop() const { return m_desktop; }

protected:
    void OnShowAll();
    void OnHideAll();
    void OnModeAll();
    void OnModeDisplayed();
    void OnModeNone();
    void OnFirstLastOnly();
    void OnShowSet(UINT id);

    void OnUpdateShowHide(CCmdUI* cmdUI);
    void OnUpdateMode(CCmdUI* cmdUI);
    void OnUpdateFirstLastOnly(CCmdUI* cmdUI);

    DECLARE_MESSAGE_MAP()

private:
    CUIViewport* GetActiveViewport() const;
    CVImageContext* GetActiveContext() const;
    bool IsSomeSetVisible() const;
    void PinScout();
    void SetMode(int mode);

    CUIDeskTop* m_desktop;
};
