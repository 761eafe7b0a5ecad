/*
 * Fills a viewing sub-area with stacks by the hanging rules of its layout. The constructor queues
 * the stacks on display and remembers the active image; Hang then appends stacks of the given
 * studies. Areas and viewports with criteria choose their images directly, while areas without
 * criteria and cine viewports without criteria wait in two lists that are served from m_pending
 * afterwards, cines first. Finally the viewport showing the remembered image is activated. The
 * free functions at the end gather candidates, apply display properties to a context and start
 * cines.
 */
#include "paneforge/viewing/hanger.h"

#include "basecraft/eventlog.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/layout.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/patientcomparer.h"
#include "modelcore/study.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/patorient.h"
#include "pixelvane/vlutils.h"

#include <algorithm>

namespace NUIHanging {

namespace {

constexpr int kNoCandidate = 11500;
constexpr int kNoImageOrientation = 11493;
constexpr int kOrientationUnreachable = 11494;

// Sets the properties on every context of the stack, so that they also hold for images paged to
// later. A null stack is ignored.
void ApplyToStack(CUIContextStack* stack, const CVSeriesProperties& properties) {
    if (!stack) return;
    for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts())
        ApplySeriesProperties(context.get(), properties);
}

bool SamePatient(const CDStudy* a, const CDStudy* b) {
    const CDPatient* first = a ? a->GetPatient() : nullptr;
    const CDPatient* second = b ? b->GetPatient() : nullptr;
    // Two studies without a patient count as the same patient; one with and one without do not.
    if (!first || !second) return first == second;
    return *first == *second;
}

// An oblique direction such as "LA" is reduced to its leading letter for comparison.
CString FirstLetter(const CString& text) { return text.IsEmpty() ? CString() : text.Left(1); }

} // namespace

// ---- construction ------------------------------------------------------------------------

CSubAreaHanger::CSubAreaHanger(CUIViewingSubArea* subArea) : m_subArea(subArea) {
    // Displayed stacks are queued first, each with its scroll position, so they come before the
    // stacks that CollectStacks adds.
    for (int i = 0; i < subArea->GetAreaChildCount(); ++i) {
        CUISeriesArea* area = subArea->GetSeriesArea(i);
        if (CUIContextStack* stack = area->GetStackView()->GetContextStack())
            AddPending(ref_ptr<CUIContextStack>(stack), area->GetIndexFirst());
    }
    CUIViewport* active = subArea->GetActiveViewport();
    if (!active) return;
    ref_ptr<CUIContextStack> stack = active->GetContextStack();
    if (!stack) return;
    m_rememberedStack = stack;
    m_rememberedContext = active->GetImageContext();
    // A viewport without an image falls back to the first viewport of its area, then to the first
    // context of the stack.
    if (!m_rememberedContext) {
        CUISeriesArea* area = active->GetSeriesArea();
        if (area && area->GetViewportCount() > 0) m_rememberedContext = area->GetViewportAt(0)->GetImageContext();
    }
    if (!m_rememberedContext && stack->GetCount() > 0) m_rememberedContext = stack->GetImageContexts()[0];
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&](const CPending& entry) { return entry.stack == stack; });
    // The queue may hold a sibling in place of this stack, or lack it altogether. TakeNextPending
    // looks for this very stack, so nothing is remembered then.
    if (found == m_pending.end()) {
        m_rememberedStack = nullptr;
        m_rememberedContext = nullptr;
    } else if (m_rememberedContext) {
        // Starts the stack at the active image rather than at the area's first visible one; an
        // image not found (-1) becomes 0.
        found->start = std::max(
            stack->IndexOf(m_rememberedContext->GetImage(), m_rememberedContext->GetFrameIndex()), 0);
    }
}

CSubAreaHanger::~CSubAreaHanger() = default;

void CSubAreaHanger::AddPending(const ref_ptr<CUIContextStack>& stack, int start) {
    if (!stack) return;
    // A copy (an area that shared the stack got one) counts as its original:
    // one series is never handed out twice.
    for (const CPending& entry : m_pending)
        if (entry.stack->GetOriginal() == stack->GetOriginal()) return;
    m_pending.push_back({stack, start});
}

void CSubAreaHanger::SetPreferredImage(ref_ptr<CUIContextStack> stack, CVImageContext* context) {
    m_rememberedStack = stack;
    m_rememberedContext = context;
    // If the stack or a sibling is already queued, AddPending keeps that entry together with its
    // start index.
    if (stack && context) AddPending(stack, std::max(stack->IndexOf(context->GetImage(), context->GetFrameIndex()), 0));
}

bool CSubAreaHanger::TakeNextPending(CPending* taken) {
    if (m_pending.empty()) return false;
    auto entry = m_pending.begin();
    // Callers take their own entry off the list before calling, so two empty lists mean that the
    // last free place is being filled. The remembered stack gets that place if it is still
    // waiting: with A, B and C queued, C remembered and two areas to fill, the areas receive A and
    // C.
    if (m_areasToFill.empty() && m_cineViewports.empty() && m_rememberedStack) {
        const auto remembered = std::find_if(m_pending.begin(), m_pending.end(),
                                             [&](const CPending& one) { return one.stack == m_rememberedStack; });
        if (remembered != m_pending.end()) entry = remembered;
    }
    *taken = *entry;
    // A stack that has been taken is gone from the queue, so it is not handed out a second time.
    m_pending.erase(entry);
    return true;
}

// ---- hanging ------------------------------------------------------------------------------

void CSubAreaHanger::CollectStacks(const RG<CDStudy*>& studies, int displaySeriesLevel) {
    CUIViewingMgr* manager = m_subArea->GetViewingMgr();
    // Level 2 takes all stacks of a study, level 1 one stack per study, and level 0 one per run of
    // studies of the same patient. For two or more studies, only the first and the last are
    // compared to choose between 1 and 0. displaySeriesLevel can raise the level but not lower it.
    int grouping = 2;
    if (studies.GetSize() >= 2) grouping = SamePatient(studies[0], studies[studies.GetSize() - 1]) ? 1 : 0;
    const int level = std::max(grouping, displaySeriesLevel);
    const CDStudy* lastTaken = nullptr;
    for (int s = 0; s < studies.GetSize(); ++s) {
        RGR<CUIContextStack> stacks;
        manager->GetStudyInfo(*studies[s]).GetStacks(&stacks);
        int start = 0;
        // The study that holds the remembered stack is entered at that stack, and its earlier ones
        // are passed over. The original is compared too, because the remembered stack may be a
        // copy.
        for (int i = 0; m_rememberedStack && i < stacks.GetSize(); ++i) {
            if (stacks[i] == m_rememberedStack.get() || stacks[i] == m_rememberedStack->GetOriginal()) start = i;
        }
        for (int i = start; i < stacks.GetSize(); ++i) {
            if (level == 0) {
                // Compares with the last study that gave a stack: studies of patients P, P, Q
                // yield two stacks, one for P and one for Q.
                if (lastTaken && SamePatient(lastTaken, studies[s])) break;
                lastTaken = studies[s];
                AddPending(ref_ptr<CUIContextStack>(stacks[i]), 0);
                break;
            }
            AddPending(ref_ptr<CUIContextStack>(stacks[i]), 0);
            if (level == 1) break;
        }
    }
}

void CSubAreaHanger::Hang(const RG<CDStudy*>& studies, int displaySeriesLevel) {
    CUIViewingMgr* manager = m_subArea->GetViewingMgr();
    if (!manager) return;
    CollectStacks(studies, displaySeriesLevel);

    CVLayout* layout = m_subArea->GetLayout();
    if (layout) {
        RG<const CVSeriesAreaDef*> definitions;
        static_cast<const CVLayoutDef&>(layout->GetLayoutDef()).GetSeriesAreaDef(&definitions);
        // Definitions and areas are paired by index; surplus ones on either side are left alone.
        for (int i = 0; i < definitions.GetSize() && i < m_subArea->GetAreaChildCount(); ++i)
            HangSeriesArea(m_subArea->GetSeriesArea(i), *definitions[i], studies);
    }

    // An area all of whose paging viewports play cines of their own takes
    // no stack itself.
    m_areasToFill.erase(std::remove_if(m_areasToFill.begin(), m_areasToFill.end(),
                                       [&](const std::pair<CUISeriesArea*, const CVSeriesAreaDef*>& entry) {
                                           // For an area with two normal viewports, two queued
                                           // cines bring the count to 0 and the area is dropped;
                                           // with one cine it is 1 and the area stays.
                                           int normal = entry.first->GetNormalViewportCount();
                                           for (const auto& cine : m_cineViewports)
                                               if (cine.first->GetSeriesArea() == entry.first) --normal;
                                           return normal <= 0;
                                       }),
                        m_areasToFill.end());
    // Must follow the filter above, which counts the entries of m_cineViewports that this call
    // removes.
    StartPendingCines();

    while (!m_areasToFill.empty()) {
        const auto entry = m_areasToFill.front();
        // Removed before TakeNextPending runs, which recognises the last area by the empty list.
        m_areasToFill.erase(m_areasToFill.begin());
        CPending next;
        if (!TakeNextPending(&next)) break;
        entry.first->DisplayStack(next.stack, next.start);
        // The properties go to the stack the area now holds, which may be a copy of the one passed
        // in.
        ApplyToStack(entry.first->GetContextStack(), entry.second->GetHangSeriesInfo().GetSeriesProperties());
    }

    if (m_rememberedStack && m_rememberedContext) {
        RG<CUIViewport*> viewports;
        m_subArea->GetViewports(&viewports, false);
        for (CUIViewport* viewport : viewports) {
            // Compares context objects, not images: a copied context of the same image does not
            // match.
            if (viewport->GetImageContext() == m_rememberedContext.get()) {
                viewport->Activate(true);
                break;
            }
        }
    }
}

void CSubAreaHanger::HangSeriesArea(CUISeriesArea* area, const CVSeriesAreaDef& definition,
                                    const RG<CDStudy*>& studies) {
    RG<const CVViewportAreaDef*> viewportDefs;
    definition.GetViewportDef(&viewportDefs);
    // Viewports with criteria of their own are served before the area's stack is chosen.
    for (int i = 0; i < area->GetViewportCount() && i < viewportDefs.GetSize(); ++i)
        HangViewport(area->GetViewportAt(i), viewportDefs[i]->GetHangViewportInfo(), studies);

    const CVHangSeriesInfo& info = definition.GetHangSeriesInfo();
    CUIViewingMgr* manager = m_subArea->GetViewingMgr();
    RG<CVImageContext*> candidates;
    CollectImageContexts(&candidates, studies, manager);
    RG<CVImageContext*> selected;
    switch (info.SelectBestVCs(candidates, &selected, true)) {
    case NoCriteria:
        // Without criteria the area waits for a pending stack. The definition is kept by pointer
        // and must live until Hang has filled the areas.
        m_areasToFill.emplace_back(area, &definition);
        return;
    case NotSatisfied:
        // The area is not queued either, so no pending stack will fill it.
        NGEventLog::LogIf(NGEventLog::Information, kNoCandidate, [] {
            return NGEventLog::CMessage(
                L"This series area stays empty, because none of the images satisfies the specified criteria.");
        });
        return;
    case Satisfied:
        break;
    }
    if (selected.IsEmpty()) return;
    // Only the first selected image counts: the area shows the whole stack that contains it,
    // scrolled to that image.
    CVImageContext* first = selected[0];
    ref_ptr<CUIContextStack> stack = manager->FindStack(first->GetImage(), first->GetFrameIndex());
    if (!stack) return;
    area->DisplayStack(stack, std::max(stack->IndexOf(first->GetImage(), first->GetFrameIndex()), 0));
    // Takes the stack out of the queue, whichever sibling is waiting there, so that a later area
    // does not show the same series again.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&](const CPending& entry) {
                                       return entry.stack->GetOriginal() == stack->GetOriginal();
                                   }),
                    m_pending.end());
    ApplyToStack(area->GetContextStack(), info.GetSeriesProperties());
}

void CSubAreaHanger::HangViewport(CUIViewport* viewport, const CVHangViewportInfo& info,
                                  const RG<CDStudy*>& studies) {
    const CVViewportProperties& properties = info.GetViewportProperties();
    EVCineType cineType{};
    int rate = 0;
    EVCineDir cineDir{};
    const bool cine = properties.GetPropCine(&cineType, &rate, &cineDir);
    if (!info.HangCriteriaSpecified()) {
        // A cine without criteria waits for a pending stack; a viewport with neither is left to
        // its area.
        if (cine) m_cineViewports.emplace_back(viewport, &properties);
        return;
    }
    CUIViewingMgr* manager = m_subArea->GetViewingMgr();
    RG<CVImageContext*> candidates;
    CollectImageContexts(&candidates, studies, manager);
    CVImageContext* best = nullptr;
    info.SelectBestVC(candidates, &best, cine);
    if (!best) {
        // Criteria that no image meets leave the viewport empty and pinned, rather than queued for
        // some other stack.
        viewport->DisplayImageContext(nullptr);
        viewport->SetPin(true);
        return;
    }
    if (cine) {
        // The cine plays the whole stack around the best image, looked up in that image's own
        // study.
        CDStudy* study = best->GetStudy();
        ref_ptr<CUIContextStack> stack =
            study ? manager->GetStudyInfo(*study).FindStack(best->GetImage(), best->GetFrameIndex()) : nullptr;
        if (stack && StartCine(viewport, stack, &properties)) ApplyToStack(stack.get(), properties);
        return;
    }
    viewport->DisplayImageContext(best);
    viewport->SetPin(true);
    // Read back from the viewport, which may hold no context even after the call above.
    CVImageContext* shown = viewport->GetImageContext();
    if (!shown) return;
    ApplySeriesProperties(shown, properties);
    ECutlineSetsType pin = CUTLINE_SETS_NONE;
    if (info.GetPropPin(&pin) && pin > CUTLINE_SETS_NONE) {
        shown->SetCutlinesShow(NVLUtils::GetCutlineDefault());
        const RGR<CVAnnotCLS>& sets = shown->GetCutlineSets();
        const int n = sets.GetSize();
        // Either all cutline sets are shown or just the first and last: of five sets, 0 and 4.
        for (int i = 0; i < n; ++i)
            sets[i]->SetVisibleFlag(pin == CUTLINE_SETS_ALL || i == 0 || i == n - 1);
    } else {
        shown->SetCutlinesShow(static_cast<EVCutlinesShow>(2));
    }
}

void CSubAreaHanger::StartPendingCines() {
    while (!m_cineViewports.empty()) {
        const auto entry = m_cineViewports.front();
        m_cineViewports.erase(m_cineViewports.begin());
        CPending next;
        if (!TakeNextPending(&next)) break;
        if (!StartCine(entry.first, next.stack, entry.second)) continue;
        ApplyToStack(next.stack.get(), *entry.second);
        // The start index can be set only now, because the cine context belongs to the cine just
        // created.
        if (CVCineContext* cine = entry.first->GetCineContext()) cine->SetCurrentFrameIndex(next.start);
    }
}

// ---- helpers ------------------------------------------------------------------------------

void CollectImageContexts(RG<CVImageContext*>* out, const RG<CDStudy*>& studies, CUIViewingMgr* mgr) {
    // Appends to the list without clearing it. The pointers are not counted, so they are valid
    // only as long as the stacks keep their contexts.
    if (!mgr) return;
    for (int s = 0; s < studies.GetSize(); ++s) {
        RGR<CUIContextStack> stacks;
        mgr->GetStudyInfo(*studies[s]).GetStacks(&stacks);
        for (const ref_ptr<CUIContextStack>& stack : stacks)
            for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts()) out->Add(context.get());
    }
}

// A property that is not set leaves the context's present value untouched.
void ApplySeriesProperties(CVImageContext* context, const CVSeriesProperties& properties) {
    if (!context) return;
    CDWindowLevel window;
    if (properties.GetPropWindow(&window)) context->SetWindowLevel(window);
    CVZoom zoom;
    if (properties.GetPropZoom(&zoom)) context->SetZoom(zoom);
    EVAnnotLevel level{};
    if (properties.GetPropAnnotation(&level)) context->SetAnnotLevel(level);
    CString orientation;
    if (properties.GetPropOrientation(&orientation)) ApplyOrientation(context, orientation);
}

// True only if the orientation was changed; an image that already lies as wanted gives false, just
// like a failure.
bool ApplyOrientation(CVImageContext* context, const CString& text) {
    const CDImage* image = context ? context->GetImage() : nullptr;
    if (!image) return false;
    CPatientOrientation orientation;
    if (!orientation.Init(image)) {
        NGEventLog::LogIf(NGEventLog::Warning, kNoImageOrientation, [] {
            return NGEventLog::CMessage(L"automatic orientation: cannot retrieve orientation from image");
        });
        return false;
    }
    // The text has the form "L\F": character 0 is the direction wanted at the right edge,
    // character 2 the one at the bottom, and character 1 is a separator.
    const CString row = text.GetLength() > 0 ? text.Mid(0, 1) : CString();
    const CString column = text.GetLength() > 2 ? text.Mid(2, 1) : CString();
    using NVAnnotViewport::EDGE_BOTTOM;
    using NVAnnotViewport::EDGE_RIGHT;
    auto at = [&](NVAnnotViewport::EEdge edge, int turns, bool mirror) {
        return FirstLetter(orientation.GetPatOrient(edge, CVOrient(turns, mirror)));
    };
    // Looks for the number of turns that brings the wanted letter to the bottom, then mirrors if
    // the right edge is still wrong. With L at the right and F at the bottom, "R\F" needs no turn,
    // only the mirror.
    int turns = 0;
    for (int r = 0; r < 4; ++r) {
        if (at(EDGE_BOTTOM, r, false) == column) {
            turns = r;
            break;
        }
    }
    const bool mirror = at(EDGE_RIGHT, turns, false) != row;
    // Checks both edges again with the final turn and mirror. This also catches the case where no
    // turn matched and turns is still 0, for example when the text asks for a direction that lies
    // across the image plane.
    if (at(EDGE_RIGHT, turns, mirror) != row || at(EDGE_BOTTOM, turns, mirror) != column) {
        const CString right = orientation.GetPatOrient(EDGE_RIGHT, CVOrient(0, false));
        const CString bottom = orientation.GetPatOrient(EDGE_BOTTOM, CVOrient(0, false));
        NGEventLog::LogIf(NGEventLog::Warning, kOrientationUnreachable, [&] {
            return NGEventLog::CMessage(L"automatic orientation: cannot transform %1\\%2 to %3") << right << bottom
                                                                                                << text;
        });
        return false;
    }
    const CVOrient wanted(turns, mirror);
    if (context->GetOrient() == wanted) return false;
    context->SetOrient(wanted);
    return true;
}

// False means that no cine was created. Without cine properties the new cine is left as CreateCine
// set it up, and the call still succeeds.
bool StartCine(CUIViewport* viewport, const ref_ptr<CUIContextStack>& stack, const CVViewportProperties* properties) {
    if (!viewport || !viewport->CreateCine(stack)) return false;
    EVCineType type{};
    int rate = 0;
    EVCineDir direction{};
    if (properties && properties->GetPropCine(&type, &rate, &direction)) {
        if (CUICineController* controller = viewport->GetCineController()) controller->InitCine(type, direction, rate);
    }
    return true;
}

} // namespace NUIHanging
