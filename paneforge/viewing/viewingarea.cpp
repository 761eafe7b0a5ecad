/*
 * Builds the area in which studies are shown and routes studies, images and commands through it.
 * Create comes first: it stores the desktop, makes one sub-area for each monitor group that has a
 * parent window, and observes the viewing manager. SetStudyList then takes studies in and
 * NotifyAddStudy prepares the stacks of each; SelectImage brings a frame into a viewport. Messages
 * from the manager end in these same two methods. The manager, with the scope and the study
 * information, and the command processor are made on first use, and registered callbacks can
 * refuse several of the actions.
 */
#include "paneforge/viewing/viewingarea.h"

#include "basecraft/appmessages.h"
#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "modelcore/interpretation.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "modelcore/patientcomparer.h"
#include "modelcore/results.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/annotclipboard.h"
#include "paneforge/viewing/cinelink.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/stackview.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewmessages.h"
#include "pixelvane/vlutils.h"
#include "tagwidgets/displayconv.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <vector>

namespace {
// Every callback in order until one says no.
template <class Ask>
bool ViewingAreaAllAgree(const RG<CUIViewingArea::ICallback*>& callbacks, Ask ask) {
    // Stops at the first refusal, so callbacks later in the list are not asked and may never learn
    // of the action.
    for (CUIViewingArea::ICallback* callback : callbacks) {
        if (!ask(*callback)) return false;
    }
    // Without callbacks nothing objects, and the action goes ahead.
    return true;
}

template <class T>
int ViewingAreaIndexOf(const RG<T>& list, const T& item) {
    // Gives the first match; -1 means that the item is not in the list.
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}
} // namespace

CUIViewingArea::CUIViewingArea() = default;

CUIViewingArea::~CUIViewingArea() {
    // The flag is set at the end of Create, so nothing is detached when Create failed or was never
    // called. The manager must still exist here.
    if (m_attached && m_viewingMgr) {
        m_viewingMgr->TSubject<CUIMsgSelectImage>::DetachObserver(this);
        m_viewingMgr->TSubject<CUIMsgSelectStudy>::DetachObserver(this);
    }
    ConnectIdleObserver(false);
    // The link goes while its viewports and the manager it observes are still there.
    RemoveCineLink();
    DestroySubAreas();
    // A kept command may hold a reference to an image context or, when it sorts a series, a plain
    // pointer to the manager, so it is dropped before the manager goes.
    m_processor.reset();
    m_viewingMgr.reset();
}

void CUIViewingArea::DestroySubAreas() { DestroyAreaChildren(); }

bool CUIViewingArea::Create(CUIDeskTop* desktop, const RG<CWnd*>& parents) {
    m_desktop = desktop;
    desktop->AddViewingArea(this);
    // This first use also creates the viewing manager.
    SetScope(SCOPE_ONE_SERIES, SCOPE_NOT_GIVEN);
    CGKey& key = desktop->GetKeyUser();
    const CString level = key.GetTagCString(L"DisplaySeriesLevel", L"Series", true);
    // Compared without regard to case; any text other than these two, not only "Series", gives
    // level 2.
    if (level.CompareNoCase(L"Patients") == 0)
        m_displaySeriesLevel = 0;
    else if (level.CompareNoCase(L"Studies") == 0)
        m_displaySeriesLevel = 1;
    else
        m_displaySeriesLevel = 2;
    m_buttonLayout = key.GetTagInt(L"ShowScrollButtons", 1);
    m_buttonMask = CBitMaskT<unsigned long>::FromBits(key.GetTagDWORD(L"Buttons", 3));

    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    const int groupCount = system->GetMonitorGroupCount();
    // One slot per monitor group, and one slot even when there are no groups, so that index 0 is
    // valid. A slot stays null when no parent window lies in its group.
    std::vector<std::unique_ptr<CUIViewingSubArea>> entries(static_cast<std::size_t>(groupCount > 0 ? groupCount : 1));
    for (int i = 0; i < parents.GetSize(); ++i) {
        CWnd* parent = parents[i];
        CCtlMonitorGroup* group = system->GetMonitorGroupForWindow(parent);
        // Stays 0 when the window's group is not among the listed ones, which puts the window into
        // the first slot.
        int index = 0;
        for (int g = 0; g < groupCount; ++g) {
            if (&system->GetMonitorGroup(g) == group) index = g;
        }
        auto& entry = entries[static_cast<std::size_t>(index)];
        // Parents in the same monitor group share one sub-area: the first creates it, the later
        // ones only add their window.
        if (!entry) {
            entry = std::make_unique<CUIViewingSubArea>(groupCount > 0 ? &system->GetMonitorGroup(index) : nullptr);
            entry->SetViewingArea(this);
        }
        std::unique_ptr<CUIViewingAreaWnd> wnd = CreateViewingAreaWnd(parent, this);
        // On failure the vector frees the sub-areas made so far, and m_attached stays false.
        if (!wnd || !wnd->Create(parent, this)) return false;
        // The sub-area takes the window over as a plain pointer.
        entry->AddWindow(wnd.release());
    }
    // Empty slots are skipped, so a child index is not a group index: with windows in groups 0 and
    // 2 only, the children are 0 and 1. The search below therefore compares the group pointers and
    // not the numbers.
    for (auto& entry : entries) {
        if (entry) AddUntypedAreaChild(entry.release());
    }

    // The sub-area of the monitor group named by "MonitorGroupHP" (from 1;
    // 0 names none) shows the hanging protocols.
    int hp = key.GetTagInt(L"MonitorGroupHP", 1);
    if (groupCount == 0) hp = 1;
    // A number that is too high means the last group: 3 with two groups becomes 2, which is index
    // 1. Zero or less skips the loop.
    if (hp > groupCount && groupCount > 0) hp = groupCount;
    for (int i = 0; hp > 0 && i < GetAreaChildCount(); ++i) {
        CUIViewingSubArea* subArea = GetViewingSubArea(i);
        // When the chosen group has no sub-area nothing matches, and m_hangingIndex keeps its
        // earlier value.
        if (groupCount > 0 && subArea->GetMonitorGroup() == &system->GetMonitorGroup(hp - 1)) {
            subArea->EnableAllWindows(true);
            m_hangingIndex = i;
            break;
        }
    }

    CUIViewingMgr* manager = GetViewingMgr();
    manager->TSubject<CUIMsgSelectStudy>::AttachObserver(this);
    manager->TSubject<CUIMsgSelectImage>::AttachObserver(this);
    // Set only when both observers are attached, because the destructor detaches both or none.
    m_attached = true;
    return true;
}

// ---- structure ----------------------------------------------------------------------

CUIViewingSubArea* CUIViewingArea::GetViewingSubArea(int index) const {
    // An index outside the children gives null, so GetHPViewingSubArea can pass on m_hangingIndex
    // unchecked; its callers must be ready for null.
    if (index < 0 || index >= GetAreaChildCount()) return nullptr;
    return static_cast<CUIViewingSubArea*>(GetUntypedAreaChild(index));
}

CUIViewingSubArea* CUIViewingArea::GetActiveViewingSubArea() const {
    return static_cast<CUIViewingSubArea*>(GetUntypedActiveAreaChild());
}

CUIViewingSubArea* CUIViewingArea::GetHPViewingSubArea() const { return GetViewingSubArea(m_hangingIndex); }

CUISeriesArea* CUIViewingArea::GetActiveSeriesArea() const {
    CUIViewingSubArea* subArea = GetActiveViewingSubArea();
    return subArea ? subArea->GetActiveSeriesArea() : nullptr;
}

// Asks the sub-areas in order and takes the first window found. The out parameter may be null and
// is left untouched when no window lies at the point.
CUIViewingAreaWnd* CUIViewingArea::GetViewingAreaWndAt(CPoint point, CUIViewingSubArea** out) const {
    for (int i = 0; i < GetAreaChildCount(); ++i) {
        if (CUIViewingAreaWnd* wnd = GetViewingSubArea(i)->GetViewingAreaWndAt(point)) {
            if (out) *out = GetViewingSubArea(i);
            return wnd;
        }
    }
    return nullptr;
}

CUIViewingAreaWnd* CUIViewingArea::GetViewingAreaWndForChild(CWnd* wnd) const {
    for (int i = 0; i < GetAreaChildCount(); ++i) {
        if (CUIViewingAreaWnd* found = GetViewingSubArea(i)->GetViewingAreaWndForChild(wnd)) return found;
    }
    return nullptr;
}

// Adds to the list without emptying it first. Series areas without a viewport are left out, and
// with them their stack views in GetAllStackViews.
void CUIViewingArea::GetAllSeriesAreas(RG<CUISeriesArea*>* areas) const {
    for (int i = 0; i < GetAreaChildCount(); ++i) {
        CUIViewingSubArea* subArea = GetViewingSubArea(i);
        for (int j = 0; j < subArea->GetAreaChildCount(); ++j) {
            CUISeriesArea* area = subArea->GetSeriesArea(j);
            if (area->GetViewportCount() > 0) areas->Add(area);
        }
    }
}

void CUIViewingArea::GetAllStackViews(RG<IStackView*>* views) const {
    RG<CUISeriesArea*> areas;
    GetAllSeriesAreas(&areas);
    for (int i = 0; i < areas.GetSize(); ++i) areas[i]->GetAllStackViews(views);
}

// Needs the desktop from Create; there is no check for null.
CGKey& CUIViewingArea::GetKeyUser() const { return m_desktop->GetKeyUser(); }

// ---- manager, scope, commands ---------------------------------------------------------

CUIViewingMgr* CUIViewingArea::GetViewingMgr() {
    if (!m_viewingMgr) m_viewingMgr = std::make_unique<CUIViewingMgr>();
    return m_viewingMgr.get();
}

// Even the const form creates the manager when there is none yet, so callers never get null.
const CUIViewingMgr* CUIViewingArea::GetViewingMgr() const {
    return const_cast<CUIViewingArea*>(this)->GetViewingMgr();
}

EScope CUIViewingArea::GetScope() { return GetViewingMgr()->GetScope(); }

void CUIViewingArea::SetScope(EScope scope, EScope maximum) { GetViewingMgr()->SetScope(scope, maximum); }

CUIViewCmdProcessor* CUIViewingArea::GetViewCmdProcessor() {
    if (!m_processor) m_processor = std::make_unique<CUIViewCmdProcessor>();
    return m_processor.get();
}

const CUIViewCmdProcessor* CUIViewingArea::GetViewCmdProcessor() const {
    // Creates the processor on first use in the const form too, as the other overload does.
    if (!m_processor) m_processor = std::make_unique<CUIViewCmdProcessor>();
    return m_processor.get();
}

bool CUIViewingArea::StoreCommand(std::unique_ptr<CUIViewCmdBase> command) {
    // Returns before a processor is created. Any other command is handed over for good, whether or
    // not it succeeds.
    if (!command) return false;
    return GetViewCmdProcessor()->StoreCommand(std::move(command));
}

// ---- studies --------------------------------------------------------------------------

bool CUIViewingArea::SetStudyList(const RG<CDStudy*>& studies) {
    CUIViewingMgr* manager = GetViewingMgr();
    const bool hadStudies = !m_studies.IsEmpty();
    // The manager gets its keys whenever studies arrive in an empty area, not when more are added.
    if (!hadStudies && m_desktop) manager->SetKeys(m_desktop->GetKeyUserCommon());
    RG<CDStudy*> toAdd = studies;
    if (hadStudies) {
        // Adding is enough only if each study already shown is in the new list. With A and B
        // shown, the list A, B, C just adds C; the list A, C lacks B, so the area is cleared and
        // both are loaded anew.
        bool allKept = studies.GetSize() >= m_studies.GetSize();
        for (int i = 0; allKept && i < m_studies.GetSize(); ++i) allKept = ViewingAreaIndexOf(studies, m_studies[i]) >= 0;
        if (allKept) {
            // A study the caller lists twice is removed once.
            for (int i = 0; i < m_studies.GetSize(); ++i) {
                const int at = ViewingAreaIndexOf(toAdd, m_studies[i]);
                if (at >= 0) toAdd.RemoveAt(at);
            }
        } else {
            // toAdd still holds the complete new list here, so studies that were shown before are
            // taken in again as well.
            ClearStudy();
        }
    }
    // Read after a possible ClearStudy, so a replaced list counts as empty and the first viewport
    // is selected. When studies are only added, the selection stays.
    const bool wasEmpty = m_studies.IsEmpty();
    if (!toAdd.IsEmpty()) {
        NUIAnnotClipboard::Clear();
        for (int i = 0; i < toAdd.GetSize(); ++i) {
            // Null entries are skipped, so m_studies holds none and the loops over it need no
            // check.
            if (!toAdd[i]) continue;
            m_studies.Add(toAdd[i]);
            NotifyAddStudy(toAdd[i]);
        }
        // Waits until all studies are in, since the buttons depend on the series and frames of the
        // whole set.
        UpdateButtons(m_studies);
        if (wasEmpty) SelectFirstViewport();
        if (m_desktop) {
            CString caption;
            if (!m_studies.IsEmpty()) {
                // Each load brings a patient object of its own: two studies of one
                // patient are told apart from two patients by who the patient is.
                CDPatient* first = m_studies[0]->GetPatient();
                bool several = false;
                for (int i = 1; i < m_studies.GetSize() && !several; ++i) {
                    const CDPatient* other = m_studies[i]->GetPatient();
                    // The same object, or no patient on both sides, counts as one patient.
                    // Different objects are compared by value, and a missing patient against a
                    // present one counts as two.
                    several = other != first && (!other || !first || !(*other == *first));
                }
                const NDcm::CTag patientName(0x0010, 0x0010);
                // Several patients get a general text, one patient gets the name from the patient
                // name tag, and without a patient the caption is empty.
                if (several)
                    caption = CUIMsgStr(10370, 0);
                else if (first)
                    caption = NVevavAzo::GetDisplayString(patientName, first->GetString(patientName));
            }
            m_desktop->SetCaption(caption);
        }
    }
    return true;
}

// The sub-areas are cleared while the manager still has its study information; DestroyAll comes
// last.
void CUIViewingArea::ClearStudy() {
    m_studies.RemoveAll();
    for (int i = 0; i < GetAreaChildCount(); ++i) GetViewingSubArea(i)->ClearArea(true);
    GetViewingMgr()->DestroyAll();
}

bool CUIViewingArea::GetStudyList(RG<CDStudy*>* studies) const {
    *studies = m_studies;
    return true;
}

void CUIViewingArea::NotifyAddStudy(CDStudy* study) {
    // The automated protocols are chosen anew for the new set of studies.
    m_automatedLayouts.RemoveAll();
    CUIViewingMgr* manager = GetViewingMgr();
    CStudyInfo& info = manager->GetStudyInfo(*study);
    CDKeyNote* note = CUIViewingMgr::GetMainKeyNote(*study, RG<CGUID>());
    // A study without a main key note gets one made from the prototype.
    if (!note) note = CreateKeyNoteFromPrototype(study);
    if (!manager->IsFlipRotatePixelDataEnabled()) info.UpdatePresentationStateGroups(*study);
    // The key note is active before CreateStacks runs, so the stacks are made with it in place.
    // Afterwards the study starts with all its images, not only the key images.
    info.SetActiveKeyNote(note);
    info.CreateStacks();
    info.SetKeyImagesOnly(false);
}

const CDImage* CUIViewingArea::FindImage(const CGUID& uid) const {
    // Searches in the order in which the studies were added; the first study that has the UID
    // wins.
    for (int i = 0; i < m_studies.GetSize(); ++i) {
        if (const CDImage* image = static_cast<const CDStudy*>(m_studies[i])->FindImage(uid, false)) return image;
    }
    return nullptr;
}

CString CUIViewingArea::GetCurrentReport() const {
    // There is a report for exactly one study; none or several give an empty text.
    if (m_studies.GetSize() != 1) return CString();
    CString report;
    const CDStudy* study = m_studies[0];
    for (int r = 0; r < study->GetResultsCount(); ++r) {
        const CDResults* results = study->GetResults(r);
        for (int k = 0; k < results->GetInterpretationCount(); ++k)
            report += results->GetInterpretation(k)->GetApprovedDiagnosis() + L"\r\n";
    }
    return report;
}

void CUIViewingArea::RefreshViewports(CDImage* image) {
    CUIViewportIterator viewports(this, false);
    for (int i = 0; i < viewports.GetCount(); ++i) {
        CUIViewport* viewport = viewports.GetAt(i);
        CVImageContext* context = viewport->GetImageContext();
        // A null image refreshes each viewport; otherwise only those whose context holds this
        // image.
        if (!image || (context && context->GetImage() == image)) viewport->Refresh();
    }
}

void CUIViewingArea::UpdateButtons(const RG<CDStudy*>& studies) {
    int series = 0;
    int frames = 0;
    // Every image has a frame at least, so the count stops once it passes
    // the largest sub-area: counting on would read the header of each image
    // file before the first one is shown.
    int mostWindows = 0;
    for (int i = 0; i < GetAreaChildCount(); ++i)
        mostWindows = std::max(mostWindows, GetViewingSubArea(i)->GetWindowCount());
    // With the buttons switched off nothing is counted: both numbers stay 0, both tests at the end
    // are false, and the buttons are hidden.
    if (m_buttonLayout != 0) {
        CUIViewingMgr* manager = GetViewingMgr();
        for (int i = 0; i < studies.GetSize(); ++i) {
            CDStudy* study = studies[i];
            series += study->GetSeriesCount();
            CStudyInfo& info = manager->GetStudyInfo(*study);
            // Where only key images are shown, the frames of the active key note count and the
            // other images cannot be scrolled to; without a note the study adds none.
            if (info.IsKeyImagesOnly()) {
                if (CDKeyNote* note = info.GetActiveKeyNote()) frames += note->GetKeyFrameCount();
                continue;
            }
            for (int s = 0; s < study->GetSeriesCount(); ++s) {
                CDSeries* one = study->GetSeries(s);
                // With 4 windows in the largest sub-area the count may stop at 5, because that
                // already exceeds each sub-area. The limit is tested once per image, so one image
                // of 20 frames can take the count from 0 to 20. The result serves only for the
                // comparison below and is not a true total.
                for (int k = 0; k < one->GetImageCount() && frames <= mostWindows; ++k)
                    frames += one->GetImage(k)->GetFrameCount();
            }
        }
    }
    for (int i = 0; i < GetAreaChildCount(); ++i) {
        CUIViewingSubArea* subArea = GetViewingSubArea(i);
        // Decided for each sub-area: 3 frames need frame buttons beside a single window but not
        // with 4 windows. The series buttons depend only on there being more than one series.
        subArea->ShowUpDownButtons(series > 1, frames > subArea->GetWindowCount());
    }
}

void CUIViewingArea::ShowUpDownButtons(bool show) {
    for (int i = 0; i < GetAreaChildCount(); ++i) GetViewingSubArea(i)->ShowUpDownButtons(show, show);
}

// ---- window/level presets and cines ---------------------------------------------------

void CUIViewingArea::AddWindowLevel(const CDWindowLevel& level, const CString& modality, const CString& bodyPart) {
    if (!IsActive()) return;
    // Stored before the message goes out, so a receiver that reads the presets again finds the new
    // one.
    NVLUtils::AddWindowLevelPreset(level, modality, bodyPart);
    (new CVMsgWindowPresetsUpdate)->Send();
}

void CUIViewingArea::DeleteWindowLevel(const CDWindowLevel& level, const CString& modality,
                                       const CString& bodyPart) {
    if (!IsActive()) return;
    // Only a preset whose two names are equal is announced to the contexts in scope. This happens
    // while the preset still exists; it is deleted afterwards.
    if (level.GetDicomName() == level.GetRegistryName()) {
        if (CUIViewport* viewport = GetActiveViewport())
            viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdDeleteWindowLevel>(level.GetRegistryName()));
    }
    NVLUtils::DeleteWindowLevelPreset(level, modality, bodyPart);
    (new CVMsgWindowPresetsUpdate)->Send();
}

bool CUIViewingArea::GetCines(RG<CVCineContext*>* cines) {
    // Starts from an empty list, so the result holds only the cines of the present viewports.
    cines->RemoveAll();
    RG<CUIViewport*> viewports;
    GetViewports(&viewports, false);
    for (int i = 0; i < viewports.GetSize(); ++i) {
        if (viewports[i]->GetType() != CUIViewport::typeCine) continue;
        // A viewport of the cine type may have no cine context yet; it is left out.
        if (CVCineContext* cine = viewports[i]->GetCineContext()) cines->Add(cine);
    }
    return true;
}

void CUIViewingArea::PauseAllCines() {
    RG<CUIViewport*> viewports;
    GetViewports(&viewports, false);
    // Tests for the context and not for the viewport type, unlike GetCines.
    for (int i = 0; i < viewports.GetSize(); ++i)
        if (viewports[i]->GetCineContext()) viewports[i]->SetCinePaused(true);
}

void CUIViewingArea::SetCineLink(std::unique_ptr<CVCineLink> link) {
    if (link && link == m_cineLink) return;
    // The old link is out of the area before it goes: it pauses its master,
    // which would otherwise ask it to update its sliders.
    std::unique_ptr<CVCineLink> old = std::move(m_cineLink);
    // The new link is in place before the old one is destroyed, so calls made during its
    // destruction reach the new link. A null link simply removes the old one.
    m_cineLink = std::move(link);
    old.reset();
}

void CUIViewingArea::RemoveCineLink() {
    // Moving the link out leaves the member null, so SetCineLinkMaster and UpdateCineSliders do
    // nothing while the old link is being destroyed.
    std::unique_ptr<CVCineLink> old = std::move(m_cineLink);
    old.reset();
}

void CUIViewingArea::SetCineLinkMaster(CUIViewport* viewport) {
    if (m_cineLink) m_cineLink->SetMaster(viewport);
}

void CUIViewingArea::UpdateCineSliders() {
    if (m_cineLink) m_cineLink->UpdateCineSliders();
}

bool CUIViewingArea::IsNewCineAllowed() {
    // Read once per process, as the other cine settings.
    static const int maximum = GetKeyUser().GetTagInt(L"CinesMaximumActive", 4, 1, 16);
    // Counts viewports of the cine type, including paused ones. With a maximum of 4, three of them
    // still allow another; the fourth ends the loop with false.
    int running = 0;
    CUIViewportIterator viewports(this, false);
    for (int i = 0; i < viewports.GetCount(); ++i) {
        if (viewports.GetAt(i)->GetType() == CUIViewport::typeCine && ++running >= maximum) return false;
    }
    return true;
}

// ---- callbacks -------------------------------------------------------------------------

void CUIViewingArea::UnregisterCallback(ICallback* callback) {
    const int index = ViewingAreaIndexOf(m_callbacks, callback);
    // A callback that is not registered is ignored, so it may be taken out twice.
    if (index >= 0) m_callbacks.RemoveAt(index);
}

bool CUIViewingArea::OnLoadStudies(const RG<CDStudy*>* studies) {
    return ViewingAreaAllAgree(m_callbacks, [&](ICallback& c) { return c.OnLoadStudies(studies); });
}

bool CUIViewingArea::OnPageUpDownSeries(bool up) {
    return ViewingAreaAllAgree(m_callbacks, [&](ICallback& c) { return c.OnPageUpDownSeries(up); });
}

bool CUIViewingArea::OnSelectFrame(const CUIViewport* viewport, const CDImage* image, int frame) {
    return ViewingAreaAllAgree(m_callbacks, [&](ICallback& c) { return c.OnSelectFrame(viewport, image, frame); });
}

// A report and not a question: each callback is told, and none can stop the others.
void CUIViewingArea::OnSelectedFrame(const CUIViewport* viewport, const CDImage* image, int frame) {
    for (int i = 0; i < m_callbacks.GetSize(); ++i) m_callbacks[i]->OnSelectedFrame(viewport, image, frame);
}

bool CUIViewingArea::OnChangeCineMode(const CUIViewport* viewport, EVCineType type, EVCineDir direction) {
    return ViewingAreaAllAgree(m_callbacks, [&](ICallback& c) { return c.OnChangeCineMode(viewport, type, direction); });
}

bool CUIViewingArea::OnCreateSecondaryCapture(const CUIViewport* viewport) {
    return ViewingAreaAllAgree(m_callbacks, [&](ICallback& c) { return c.OnCreateSecondaryCapture(viewport); });
}

bool CUIViewingArea::OnToggleShowKeyImages(bool show) {
    return ViewingAreaAllAgree(m_callbacks, [&](ICallback& c) { return c.OnToggleShowKeyImages(show); });
}

// ---- messages ---------------------------------------------------------------------------

void CUIViewingArea::OnNotify(const CUIMsgSelectStudy& message) { SetStudyList(message.m_studies); }

void CUIViewingArea::OnNotify(const CUIMsgSelectImage& message) { SelectImage(message.m_image, message.m_frame); }

void CUIViewingArea::SelectImage(const CDImage* image, int frame) {
    // A message without an image changes nothing, and the callbacks are not asked.
    if (!image) return;
    if (!ViewingAreaAllAgree(m_callbacks,
                             [&](ICallback& c) { return c.OnSelectImage(const_cast<CDImage*>(image), frame); }))
        return;
    CUIViewport* viewport = GetActiveViewport();
    // The active viewport is tried first. If it accepts the frame it gets the focus, even when its
    // stack view then cannot select the frame and the series area below has to do it.
    if (viewport && viewport->OnSelectFrame(image, frame)) {
        viewport->SetFocus();
        IStackView* view = viewport->GetStackView();
        if (view && view->CanSelectFrame(image, frame)) {
            view->SelectFrame(image, frame);
            return;
        }
    }
    CUISeriesArea* area = GetActiveSeriesArea();
    // Without an active series area or a stack view the request ends here without an effect.
    IStackView* view = area ? area->GetStackView() : nullptr;
    if (view) view->SelectFrame(image, frame);
}

void CUIViewingArea::ConnectIdleObserver(bool connect) {
    // Keeps attaching and detaching in pairs: repeated calls with the same value do nothing, so
    // the destructor can disconnect without knowing the state.
    if (connect == m_idleConnected) return;
    m_idleConnected = connect;
    if (connect)
        CGMsgIdle::AttachObserver(this);
    else
        CGMsgIdle::DetachObserver(this);
}

void CUIViewingArea::OnNotify(const CGMsgIdle& message) {
    (void)message;
    // Disconnects at the first idle message, so each connection brings one notification until
    // ConnectIdleObserver(true) is called again.
    ConnectIdleObserver(false);
}
