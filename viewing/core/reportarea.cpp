/*
 * Connects the report bars of a desktop with a reporter that comes from the reports factory.
 * ConnectReporter obtains it, SelectStudies notes the studies wanted, and FinishReports brings the
 * reporter's list in line with them; without a reporter the calls fall back to fixed answers.
 * OnNewStudy counts in m_placements which study is shown in which window, and PlaceReport and
 * ApplyPlacements move the reports accordingly. A CReportAreaWnd hosts a window made by the
 * reporter and passes dock, float and swap events on to the area.
 */
#include "viewing/core/reportarea.h"

#include "basecraft/eventlog.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "modelcore/study.h"
#include "orderlink/risitems.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/dc.h"
#include "queuegrid/control/queuegrid.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewmoduleinfo.h"
#include "widgetry/childwndex.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int kReportingOrigin = 2; // the viewer, as the reporting factory knows it
constexpr int kNoReport = 4;
constexpr int kLogNoQueueGrid = 32270, kLogStudyNotSelected = 32271, kLogNoStudyList = 32272,
              kLogNoReporter = 32273;

IReportsFactory* ReportsFactory() {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    // The viewer entry's system info is preferred, CSystemInfo's instance is the fallback. Either
    // may lack the factory, so callers must test for null.
    if (!system) system = CSystemInfo::Instance();
    return system ? dynamic_cast<IReportsFactory*>(system->QueryInterface(QI_REPORTS_FACTORY)) : nullptr;
}

SECFrameWnd* FrameOf(CControlBar* bar) {
    // A floating bar's parent frame is the small frame it floats in, so the dock site is asked
    // first to reach the frame the bar belongs to.
    auto* frame = dynamic_cast<SECFrameWnd*>(bar->m_pDockSite);
    return frame ? frame : dynamic_cast<SECFrameWnd*>(bar->GetParentFrame());
}

} // namespace

// ---- CReportArea ----

CReportArea::CReportArea(CUIDeskTop* owner) : m_owner(owner) {}

CReportArea::~CReportArea() = default;

CUIReportAreaWnd* CReportArea::CreateReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area) {
    return new CReportAreaWnd(manager, static_cast<CReportArea*>(area));
}

bool CReportArea::IsReportingAvailable() {
    IReportsFactory* factory = ReportsFactory();
    return factory && factory->IsReportingAvailable(kReportingOrigin);
}

bool CReportArea::ConnectReporter() {
    IReportsFactory* factory = ReportsFactory();
    if (!factory || !factory->IsReportingAvailable(kReportingOrigin)) return false;
    m_reporter.reset(factory->GetReporter());
    return m_reporter != nullptr;
}

bool CReportArea::SelectStudies(const RG<CDStudy*>& studies) {
    // Only noted here; FinishReports acts on it. A list with one null entry means that the reports
    // stay as they are.
    m_selected = studies;
    return true;
}

bool CReportArea::GetShownStudies(RG<CDStudy*>* studies) { return m_reporter && m_reporter->GetStudies(studies); }

bool CReportArea::TestStudy(CDStudy* study) { return m_reporter && m_reporter->CheckStudyReport(study); }

bool CReportArea::SetActiveStudy(CDStudy* study) { return m_reporter && m_reporter->SetActiveStudy(study); }

int CReportArea::GetReportState(CDStudy* study) {
    return m_reporter ? m_reporter->GetStudyReportState(study) : kNoReport;
}

bool CReportArea::FinishStudyReport(CDStudy* study) { return m_reporter && m_reporter->StoreStudyReport(study); }

bool CReportArea::AddReport(CDDicomIOD* object) { return m_reporter && m_reporter->OnObjectAdded(object); }

// True without a reporter, unlike the calls above, since no report can then hold the user back.
bool CReportArea::IsReadyToLeave(CDStudy* study) { return !m_reporter || m_reporter->CanLeaveStudyReport(study); }

CUIChildWndEx* CReportArea::CreateMonitorWnd(CWnd* bar, const CRect& rect) {
    return m_reporter ? m_reporter->CreateReportWindow(bar, rect) : nullptr;
}

bool CReportArea::RemoveAllReports() {
    if (m_reporter) {
        m_reporter->RemoveAllReports();
        return true;
    }
    NGEventLog::LogIf(NGEventLog::Warning, kLogNoReporter, [] {
        return NGEventLog::CMessage(L"Could not remove all reports, as reports.dll was not loaded.");
    });
    return false;
}

// Searches upwards from index first and only then downwards, so the result need not be the
// closest: with 0 and 3 visible of four windows, index 1 gives 3. Index 4 is past the end and
// starts downwards at 3. With nothing visible, LastIndex() is returned all the same.
int CReportArea::NearestVisibleWindow(int index) const {
    const int count = GetReportAreaWndCount();
    const auto visible = [this](int i) {
        CUIReportAreaWnd* wnd = GetReportAreaWnd(i);
        return wnd && wnd->GetSafeHwnd() && wnd->IsWindowVisible();
    };
    for (int i = std::max(index, 0); i < count; ++i)
        if (visible(i)) return i;
    for (int i = std::min(index, count) - 1; i >= 0; --i)
        if (visible(i)) return i;
    return LastIndex();
}

// Takes the lowest window that shows the study, or LastIndex() when none does: a study counted in
// windows 2 and 1 goes to 1. m_reporter is not tested here; OnNewStudy has done so.
void CReportArea::PlaceReport(CDStudy* study) {
    int target = LastIndex();
    for (const SPlacement& placement : m_placements)
        if (placement.study == study) target = std::min(target, placement.window);
    m_reporter->MoveStudyReport(study, NearestVisibleWindow(target));
}

void CReportArea::ApplyPlacements() {
    if (!m_reporter) return;
    const int gather = NearestVisibleWindow(LastIndex());
    // The reports are gathered in one window first, so that a study without a placement ends there
    // and not where it happened to be.
    for (int i = 0; i < GetReportAreaWndCount(); ++i) m_reporter->MoveReports(i, gather);
    // Sorting brings a study's entries together, lowest window first. If A orders before B, (A,2),
    // (B,1), (A,0) becomes (A,0), (A,2), (B,1): A goes to 0, its second entry is skipped, B goes
    // to 1. std::less gives unrelated pointers a defined order, which a plain < does not.
    std::sort(m_placements.begin(), m_placements.end(), [](const SPlacement& a, const SPlacement& b) {
        if (a.study != b.study) return std::less<CDStudy*>()(a.study, b.study);
        return a.window < b.window;
    });
    CDStudy* previous = nullptr;
    for (std::size_t i = 0; i < m_placements.size(); ++i) {
        if (i > 0 && m_placements[i].study == previous) continue;
        previous = m_placements[i].study;
        m_reporter->MoveStudyReport(previous, NearestVisibleWindow(m_placements[i].window));
    }
}

void CReportArea::UpdateReports() { ApplyPlacements(); }

int CReportArea::WindowOfFrameHolding(CWnd* wnd) const {
    for (int i = 0; i < GetReportAreaWndCount(); ++i) {
        CUIReportAreaWnd* bar = GetReportAreaWnd(i);
        SECFrameWnd* frame = bar ? FrameOf(bar) : nullptr;
        // IsChild also finds viewports nested deeper in the frame. When bars share a frame, the
        // lowest index wins.
        if (frame && frame->GetSafeHwnd() && (frame == wnd || frame->IsChild(wnd))) return i;
    }
    return -1;
}

// Keeps one entry per study and window, with the number of viewports showing it. Say two viewports
// of window 1 show A, count 2. One switches to B: A drops to 1, B gets an entry with 1 and its
// report is placed. The other switches too: A's entry goes, its report moves to where A is still
// shown or to the last window, and B counts 2.
void CReportArea::OnNewStudy(CUIViewport* viewport, CDStudy* study, CDStudy* previous) {
    if (!m_reporter) return;
    if (!viewport || !viewport->GetSafeHwnd()) {
        // A viewport window going away: the frames' counts are no longer known.
        m_placements.clear();
        for (int i = 0; i < LastIndex(); ++i) m_reporter->MoveReports(i, -1);
        return;
    }
    if (study == previous) return;
    // Only the frames of this area's desktop count: another desktop's
    // viewport lies in none of them.
    const int window = WindowOfFrameHolding(viewport);
    if (window < 0) return;
    if (previous) {
        const auto found = std::find_if(m_placements.begin(), m_placements.end(), [&](const SPlacement& p) {
            return p.study == previous && p.window == window;
        });
        if (found != m_placements.end()) {
            if (found->count == 1) {
                // The entry must go before PlaceReport, which reads m_placements and would
                // otherwise still consider this window. A new entry is likewise added before the
                // call.
                m_placements.erase(found);
                PlaceReport(previous);
            } else {
                --found->count;
            }
        }
    }
    if (study) {
        const auto found = std::find_if(m_placements.begin(), m_placements.end(),
                                        [&](const SPlacement& p) { return p.study == study && p.window == window; });
        if (found != m_placements.end()) {
            ++found->count;
            if (previous) SetActiveStudy(study);
        } else {
            m_placements.push_back({study, window, 1});
            PlaceReport(study);
        }
    }
}

// Expands the active grid's selection to studies, as a worklist entry or a patient can stand for
// several, and copies the data of the first one with the UID. On false, set is left untouched.
bool CReportArea::GetStudyFromSelection(const CGUID& studyUID, NDcm::CSet* set) {
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    CUIQueueGrid* grid = grids ? grids->GetActive() : nullptr;
    if (!grid) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoQueueGrid,
                          [] { return NGEventLog::CMessage(L"ReportArea: could not get the active QueueGrid"); });
        return false;
    }
    RGR<IRisBase> selection;
    grid->GetSelection(&selection);
    RG<unsigned long> tags;
    NLVSelectionUtils::GetStudyTags(&tags, grid);
    const bool priors = CViewCommandHandler::Instance()->IsPriorViewEnabled();
    RGR<IRisStudy> studies;
    for (int i = 0; i < selection.GetSize(); ++i) {
        IRisBase* item = selection[i];
        if (!item) continue;
        if (item->GetItemType() == RIS_ITEM_WORKLISTITEM) {
            if (auto* entry = dynamic_cast<IRisWorkListItem*>(item))
                NLVSelectionUtils::GetStudies(&studies, entry, tags, priors);
        } else if (item->GetItemType() == RIS_ITEM_PATIENT) {
            if (auto* patient = dynamic_cast<IRisPatient*>(item))
                NLVSelectionUtils::GetStudies(&studies, patient, tags, priors);
        } else if (ref_ptr<IRisStudy> study = NLVSelectionUtils::GetStudy(item)) {
            studies.Add(study.get());
        }
    }
    for (int i = 0; i < studies.GetSize(); ++i) {
        if (!studies[i]) continue;
        const NDcm::CSet& data = studies[i]->GetDcmSet();
        if (data.GetUID(NDcm::tagStudyInstanceUID) == studyUID) {
            set->Copy(data);
            return true;
        }
    }
    NGEventLog::LogIf(NGEventLog::Warning, kLogStudyNotSelected, [&] {
        return NGEventLog::CMessage(
                   L"ReportArea: could not get study information of the active QueueGrid's selection; uid = %1")
               << studyUID.ToString();
    });
    return false;
}

bool CReportArea::FinishReports() {
    if (!m_reporter) return true;
    if (m_selected.GetSize() == 1 && !m_selected[0]) return true;
    RG<CDStudy*> shown;
    if (!m_reporter->GetStudies(&shown)) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoStudyList,
                          [] { return NGEventLog::CMessage(L"FinishReports: Could not get current list of studies"); });
        return false;
    }
    // A study not in the worklist's selection still gets its report, from an empty set.
    const auto setOf = [this](CDStudy* study) {
        auto set = std::make_unique<NDcm::CSet>();
        GetStudyFromSelection(study->GetInstanceUID(), set.get());
        return set;
    };
    const auto isShown = [&shown](CDStudy* study) {
        for (int i = 0; i < shown.GetSize(); ++i)
            if (shown[i] == study) return true;
        return false;
    };
    // No return lies between this and EndEmbedded, so the pair stays matched; added steps must
    // keep it so.
    m_reporter->BeginEmbedded();
    if (m_selected.GetSize() == 1) {
        CDStudy* study = m_selected[0];
        // With A selected, a shown list that is empty or just [B] leads to SetStudyReport for A;
        // [A] or a longer list brings no call.
        if (shown.IsEmpty() || (shown.GetSize() == 1 && shown[0] != study))
            m_reporter->SetStudyReport(study, *setOf(study), nullptr, 0);
    } else {
        for (int i = 0; i < m_selected.GetSize(); ++i) {
            CDStudy* study = m_selected[i];
            // Here shown reports stay and only missing ones are added: shown [A] and selected [A,
            // C] adds C.
            if (study && !isShown(study)) m_reporter->AddStudyReport(study, *setOf(study), nullptr, -1, -1);
        }
    }
    m_reporter->EndEmbedded();
    ApplyPlacements();
    // While this flag is set, OnWindowFloated and OnWindowDocked return at once. The early returns
    // above leave it as it is.
    m_initialising = false;
    CUIDeskTop* desktop = m_owner ? m_owner : CViewModuleInfo::Instance()->GetActiveDeskTop();
    if (CUIViewport* viewport = desktop ? desktop->GetActiveViewport() : nullptr) {
        CVImageContext* context = viewport->GetImageContext();
        m_reporter->SetActiveStudy(context ? context->GetStudy() : nullptr);
    }
    return true;
}

void CReportArea::ShowBar(CUIReportAreaWnd* bar, bool show) {
    if (SECFrameWnd* frame = bar ? FrameOf(bar) : nullptr) frame->ShowControlBar(bar, show ? TRUE : FALSE, TRUE);
}

// Hides the other visible report bars and moves their reports into the floated one. With 0 and 2
// visible, 1 closed by the user and 2 floated, 0 is hidden and recorded, 1 is not. A second float
// before the dock is ignored.
void CReportArea::OnWindowFloated(int index) {
    if (m_initialising || m_floating) return;
    m_floating = true;
    m_busy = true;
    m_hiddenByFloat.clear();
    for (int i = 0; i < GetReportAreaWndCount(); ++i) {
        CUIReportAreaWnd* bar = GetReportAreaWnd(i);
        if (i == index || !bar || !bar->GetSafeHwnd() || !bar->IsWindowVisible()) continue;
        ShowBar(bar, false);
        m_hiddenByFloat.insert(i);
        if (m_reporter) m_reporter->MoveReports(i, index);
    }
    m_busy = false;
}

void CReportArea::OnWindowDocked(int index) {
    if (m_initialising || !m_floating) return;
    m_floating = false;
    m_busy = true;
    // Only the bars the float hid come back: one the user had closed stays closed.
    for (const int i : m_hiddenByFloat)
        if (i != index && i < GetReportAreaWndCount()) ShowBar(GetReportAreaWnd(i), true);
    m_hiddenByFloat.clear();
    // Brings the reports that the float gathered in one window back to the windows of their
    // studies.
    ApplyPlacements();
    m_busy = false;
}

void CReportArea::OnWindowsSwapped(CUIReportAreaWnd* from, CUIReportAreaWnd* to) {
    if (!m_reporter || !from || !to) return;
    m_reporter->MoveReports(from->GetIndex(), to->GetIndex());
}

// ---- CReportAreaWnd ----

BEGIN_MESSAGE_MAP(CReportAreaWnd, CUIControlBar)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CReportAreaWnd::CReportAreaWnd(SECToolBarManager* manager, CReportArea* area) : CUIReportAreaWnd(manager, area) {}

CReportAreaWnd::~CReportAreaWnd() = default;

bool CReportAreaWnd::CreateWnd(CWnd* parent) {
    if (!Create(CRect(0, 0, 100, 100), parent, CReportArea::kBarId)) return false;
    // PostCreate relies on this answer. The method returns true without reporting too, and false
    // only when the window cannot be created.
    m_available = CReportArea::IsReportingAvailable();
    if (m_available) return true;
    // Without reporting the bar exists, so that layouts keep their place, but never shows.
    if (SECFrameWnd* frame = FrameOf(this); frame && IsWindowVisible()) frame->ShowControlBar(this, FALSE, TRUE);
    return true;
}

void CReportAreaWnd::PostCreate() {
    CReportArea* area = Area();
    if (!m_available || !area) return;
    // The reporter must be connected before this call: without it CreateMonitorWnd gives null and
    // the bar stays empty, as nothing here tries again.
    m_hosted = area->CreateMonitorWnd(this, GetInsideRect());
    if (m_hosted) m_hosted->PerformRescale();
}

void CReportAreaWnd::OnSize(UINT type, int cx, int cy) {
    SECControlBar::OnSize(type, cx, cy);
    if (IsWindowVisible() && cx > 0 && cy > 0) SyncDeskTops();
    // m_hosted is null until PostCreate, and sizes can arrive earlier. A zero extent is ignored,
    // so the hosted window keeps its last size.
    if (m_hosted && m_hosted->GetSafeHwnd() && cx > 0 && cy > 0) {
        const CRect inside = GetInsideRect();
        m_hosted->MoveWindow(&inside, TRUE);
    }
}

void CReportAreaWnd::OnPaint() {
    CPaintDC dc(this);
    PaintOutside(&dc);
}

void CReportAreaWnd::OnBarEndDock() {
    CUIControlBar::OnBarEndDock();
    if (CReportArea* area = Area()) area->OnWindowDocked(GetIndex());
}

void CReportAreaWnd::OnBarEndFloat() {
    CUIControlBar::OnBarEndFloat();
    if (CReportArea* area = Area()) area->OnWindowFloated(GetIndex());
}

void CReportAreaWnd::OnSwap(CUIControlBar* other) {
    CReportArea* area = Area();
    if (auto* bar = dynamic_cast<CUIReportAreaWnd*>(other); area && bar) area->OnWindowsSwapped(this, bar);
}

void CReportAreaWnd::SyncDeskTops() {
    CReportArea* area = Area();
    // While the area shows and hides bars itself, the desktops are not synced for each step. A bar
    // without an area still syncs.
    if (!area || !area->IsBusy()) CUIControlBar::SyncDeskTops();
}
