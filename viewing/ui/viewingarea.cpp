#include "viewing/ui/viewingarea.h"

#include "common/desktop/lvviewport.h"
#include "paneforge/viewing/seriesarea.h"
#include "viewing/core/viewmoduleinfo.h"

CViewingArea::CViewingArea() = default;

CViewingArea::~CViewingArea() = default;

std::unique_ptr<CUIViewingAreaWnd> CViewingArea::CreateViewingAreaWnd(CWnd*, CUIViewingArea*) {
    return std::make_unique<CLVViewingAreaWnd>();
}

std::unique_ptr<CUISeriesArea> CViewingArea::CreateSeriesArea(CString) { return std::make_unique<CUISeriesArea>(); }

std::unique_ptr<CUIViewport> CViewingArea::CreateViewport(CUISeriesArea*, int) {
    return std::make_unique<CLVViewport>();
}

CUIHPMgr* CViewingArea::GetHPMgr() { return CViewModuleInfo::Instance()->GetHPMgr(); }
