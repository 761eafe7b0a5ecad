// CViewingArea: the viewing area of a viewer desktop: the framework's
// viewing area with the application's viewing-area window, the viewer's
// viewports, the viewer's hanging-protocol manager, image marking as the
// user's permission allows.
#pragma once

#include "paneforge/viewing/viewingarea.h"

class CViewingArea : public CUIViewingArea {
public:
    CViewingArea();
    ~CViewingArea() override;

    std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd* parent, CUIViewingArea* area) override;
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString name) override;
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea* area, int position) override;
    CUIHPMgr* GetHPMgr() override;
};
