// NUIHanging: the viewer-side hanging of a layout. CSubAreaHanger decides,
// for one sub-area that a layout rebuilt, which context stack each series
// area shows and which image each viewport with criteria shows; it is made
// before the sub-area is rebuilt (it remembers what was on screen) and
// hangs after. The helpers apply a layout's display properties.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <utility>
#include <vector>

class CDStudy;
class CUIContextStack;
class CUISeriesArea;
class CUIViewingMgr;
class CUIViewingSubArea;
class CUIViewport;
class CVHangViewportInfo;
class CVImageContext;
class CVSeriesAreaDef;
class CVSeriesProperties;
class CVViewportProperties;

namespace NUIHanging {

class CSubAreaHanger {
public:
    // Records the stacks the sub-area's series areas show and the active
    // viewport's stack and image.
    explicit CSubAreaHanger(CUIViewingSubArea* subArea);
    ~CSubAreaHanger();
    CSubAreaHanger(const CSubAreaHanger&) = delete;
    CSubAreaHanger& operator=(const CSubAreaHanger&) = delete;

    // The image that should end up shown in the active viewport.
    void SetPreferredImage(ref_ptr<CUIContextStack> stack, CVImageContext* context);
    // Fills the rebuilt sub-area; the level is "DisplaySeriesLevel"
    // (0 patients, 1 studies, 2 series).
    void Hang(const RG<CDStudy*>& studies, int displaySeriesLevel);

private:
    struct CPending {
        ref_ptr<CUIContextStack> stack;
        int start;
    };
    void AddPending(const ref_ptr<CUIContextStack>& stack, int start);
    bool TakeNextPending(CPending* taken);
    void CollectStacks(const RG<CDStudy*>& studies, int displaySeriesLevel);
    void HangSeriesArea(CUISeriesArea* area, const CVSeriesAreaDef& definition, const RG<CDStudy*>& studies);
    void HangViewport(CUIViewport* viewport, const CVHangViewportInfo& info, const RG<CDStudy*>& studies);
    void StartPendingCines();

    CUIViewingSubArea* m_subArea;
    std::vector<CPending> m_pending;
    ref_ptr<CUIContextStack> m_rememberedStack;
    ref_ptr<CVImageContext> m_rememberedContext;
    std::vector<std::pair<CUIViewport*, const CVViewportProperties*>> m_cineViewports;
    std::vector<std::pair<CUISeriesArea*, const CVSeriesAreaDef*>> m_areasToFill;
};

// Appends the contexts of every stack of the studies, study by study: the
// candidates of every criteria selection.
void CollectImageContexts(RG<CVImageContext*>* out, const RG<CDStudy*>& studies, CUIViewingMgr* mgr);
// The window, zoom, annotation level and orientation the properties carry.
void ApplySeriesProperties(CVImageContext* context, const CVSeriesProperties& properties);
// Turns (quarter turns, then a mirror) the context so that the text's
// first letter shows at the right edge and its third at the bottom edge
// ("P\R": posterior right, patient's right below); true when it changed.
// What cannot be reached is logged (11493, 11494) and left as it was.
bool ApplyOrientation(CVImageContext* context, const CString& text);
// A cine over the stack in the viewport; false while the viewport cannot
// play one.
bool StartCine(CUIViewport* viewport, const ref_ptr<CUIContextStack>& stack, const CVViewportProperties* properties);

} // namespace NUIHanging
