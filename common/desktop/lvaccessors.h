// NLVAccessors: the way from the host's active desktop to the viewing
// objects the user works in now, so that callers need not know the chain.
// Each answers null (false, an empty reference) when a link is missing and
// creates nothing; the objects belong to the desktop and are used at once.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"

class CUIViewingArea;
class CUIViewingMgr;
class CUIViewport;
class CVImageContext;
class IVContextLoader;

namespace NLVAccessors {

CUIViewport* GetActiveViewport();
CVImageContext* GetActiveImageContext();
CUIViewingArea* GetViewingArea();
CUIViewingMgr* GetViewingMgr();
// The loader of the active viewport's still image.
ref_ptr<IVContextLoader> GetCurrentContextLoader();
// The loader the viewport's still image started from; empty for a null
// viewport, an empty or a playing one.
ref_ptr<IVContextLoader> GetContextLoader(const CUIViewport* viewport);
// Fills loaders with the context loaders of the study the viewport shows,
// from the viewport's own viewing manager; false (the list untouched) when
// it shows no image of a study with a valid instance UID.
bool GetContextLoaders(RGR<IVContextLoader>* loaders, const CUIViewport* viewport);

} // namespace NLVAccessors
