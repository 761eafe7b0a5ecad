#include "common/desktop/lvaccessors.h"

#include "common/services/systeminfo.h"
#include "modelcore/study.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/areabase.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/imagecontext.h"

namespace {

CUIDeskTop* ActiveDeskTop() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    return info ? info->GetActiveDeskTop() : nullptr;
}

} // namespace

namespace NLVAccessors {

CUIViewport* GetActiveViewport() {
    CUIDeskTop* desktop = ActiveDeskTop();
    return desktop ? static_cast<CUIAreaBase*>(desktop)->GetActiveViewport() : nullptr;
}

CVImageContext* GetActiveImageContext() {
    CUIViewport* viewport = GetActiveViewport();
    return viewport ? viewport->GetImageContext() : nullptr;
}

CUIViewingArea* GetViewingArea() {
    CUIDeskTop* desktop = ActiveDeskTop();
    return desktop ? desktop->GetViewingArea() : nullptr;
}

CUIViewingMgr* GetViewingMgr() {
    CUIViewingArea* area = GetViewingArea();
    return area ? static_cast<CUIAreaBase*>(area)->GetViewingMgr() : nullptr;
}

ref_ptr<IVContextLoader> GetCurrentContextLoader() { return GetContextLoader(GetActiveViewport()); }

ref_ptr<IVContextLoader> GetContextLoader(const CUIViewport* viewport) {
    CVImageContext* context = viewport ? viewport->GetStaticContext() : nullptr;
    return ref_ptr<IVContextLoader>(context ? context->GetContextLoader() : nullptr);
}

bool GetContextLoaders(RGR<IVContextLoader>* loaders, const CUIViewport* viewport) {
    if (!loaders || !viewport) return false;
    CVImageContext* context = viewport->GetImageContext();
    CDStudy* study = context ? context->GetStudy() : nullptr;
    if (!study) return false;
    const CGUID studyUID = study->GetInstanceUID();
    const CUIViewingMgr* manager = static_cast<const CUIAreaBase*>(viewport)->GetViewingMgr();
    if (!studyUID.IsValid() || !manager) return false;
    manager->GetContextLoaders(loaders, CGUID(studyUID));
    return true;
}

} // namespace NLVAccessors
