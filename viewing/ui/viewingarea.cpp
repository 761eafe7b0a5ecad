#include "viewing/ui/viewingarea.h"

#include "basecraft/eventlog.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/viewport.h"

namespace {
constexpr int kLogNoMarking = 32275;
}

CViewingArea::CViewingArea() {
    if (CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ImageMarking))
        GetViewingMgr()->AllowMarkImages(true);
    else
        NGEventLog::Log(NGEventLog::Information, kLogNoMarking,
                        NGEventLog::CMessage(L"No permission to mark/unmark Key Images"));
}

// The framework's area connects its idle observer once a protocol is hung
// and disconnects it on the first idle pass and when it goes.
CViewingArea::~CViewingArea() = default;

std::unique_ptr<CUIViewingAreaWnd> CViewingArea::CreateViewingAreaWnd(CWnd*, CUIViewingArea*) {
    return std::make_unique<CLVViewingAreaWnd>();
}

// No module of this system offers series areas of its own (the host's
// plug-in service 16): every series area is the framework's.
std::unique_ptr<CUISeriesArea> CViewingArea::CreateSeriesArea(CString) { return std::make_unique<CUISeriesArea>(); }

std::unique_ptr<CUIViewport> CViewingArea::CreateViewport(CUISeriesArea*, int) { return std::make_unique<CViewport>(); }

CUIHPMgr* CViewingArea::GetHPMgr() { return CViewModuleInfo::Instance()->GetHPMgr(); }
