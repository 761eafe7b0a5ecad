/*
 * Builds the viewer frame's control bars and hands each to the framework as a raw pointer. A bar
 * id reaches CViewToolBarMgr::DynCreateControlBar, which sends the report area and the worklist
 * pane back to the frame's own factory methods and leaves the other ids to the base manager. The
 * constructor installs that manager, and both factories pass it on to the bars they make. The
 * factories return null on failure, so a missing bar does not by itself stop the frame from being
 * completed.
 */
#include "viewing/ui/viewdesktopwnd.h"

#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtooltabs.h"
#include "paneforge/framework/uicontrolbar.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "paneforge/viewing/reportarea.h"
#include "platform/ui/resources.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "viewing/core/reportarea.h"
#include "viewing/core/viewlistpane.h"
#include "viewing/ui/specialcommandspage.h"
#include "viewing/ui/viewdesktop.h"
#include "basecraft/eventlog.h"

namespace {

// Docking at the left and right edges only.
constexpr DWORD kDockLeftRight = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD kDockTopBottom = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr UINT kTextWorklistPane = 15155;
constexpr int kLogNoReportArea = 32203;

} // namespace

CViewDeskTopWnd::CViewDeskTopWnd() { SetControlBarManager(std::make_unique<CViewToolBarMgr>(this)); }

CViewDeskTopWnd::~CViewDeskTopWnd() = default;

CControlBar* CViewDeskTopWnd::CreateTooltabs() {
    auto tooltabs = std::make_unique<CLVTooltabs>(GetLVDeskTop(), this);
    // The tabs object moves into the bar on the next line, so this plain pointer is the way to
    // reach it afterwards; it is used only once the bar is known to exist.
    CLVTooltabs* made = tooltabs.get();
    std::unique_ptr<CControlBar> bar = CLVTooltabs::CreateControlbar(this, std::move(tooltabs));
    if (!bar) return nullptr;
    RG<ETabType> order;
    for (const int kind : kTabOrder) order.Add(static_cast<ETabType>(kind));
    made->SetTabOrder(order);
    made->ShowTooltabs();
    if (auto* controlBar = dynamic_cast<CUIControlBar*>(bar.get())) controlBar->EnableDocking(kDockLeftRight);
    return bar.release();
}

bool CViewDeskTopWnd::FinalizeCreate() {
    // The base goes first, since only then can a missing report-area bar be told from one that a
    // restored layout has already made.
    if (!CLVDeskTopWnd::FinalizeCreate()) return false;
    // Every frame holds a report-area bar, so that the reports of its studies have their place.
    if (!GetControlBar(kBarReportArea)) CreateControlBar(kBarReportArea);
    return true;
}

CUIReportAreaWnd* CViewDeskTopWnd::CreateReportArea() {
    auto* desk = dynamic_cast<CViewDeskTop*>(GetDeskTop());
    CReportArea* area = desk ? desk->GetReportArea() : nullptr;
    if (!area) return nullptr;
    CUIReportAreaWnd* bar = area->AddNewReportAreaWnd(GetControlBarManager(), area, this);
    if (!bar)
        NGEventLog::LogIf(NGEventLog::Error, kLogNoReportArea,
                          [] { return NGEventLog::CMessage(L"Could not create Report Area window"); });
    return bar;
}

CControlBar* CViewDeskTopWnd::CreateListWnd() {
    auto pane = std::make_unique<CViewListWnd>(GetControlBarManager());
    CString caption;
    NUi::LoadStringW(kTextWorklistPane, &caption);
    if (!pane->Create(this, caption, WS_CHILD | WS_CLIPSIBLINGS | CBRS_BORDER_LEFT | CBRS_BORDER_TOP |
                                         CBRS_BORDER_RIGHT | CBRS_BORDER_BOTTOM,
                      kBarDataSelector))
        return nullptr;
    // Without an active grid the pane is still made, with a null view, a null list and an empty
    // caption.
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    CUIQueueGrid* active = grids ? grids->GetActive() : nullptr;
    ref_ptr<IRisListCtrl> listCtrl(active ? active->GetListCtrl() : nullptr);
    pane->CreateListDlg(active ? active->GetView() : ref_ptr<IUIWLView>(), listCtrl,
                        active ? active->GetCaption() : CString());
    pane->SetBarType(UIBarApart);
    pane->EnableDocking(kDockTopBottom);
    return pane.release();
}

void CViewDeskTopWnd::CreateControlBars() {
    CreateControlBar(kBarTooltabs);
    CreateControlBar(kBarThumbSheet);
    CreateControlBar(kBarReportArea);
    CreateControlBar(kBarDataSelector);
    // With three windows, window 0 keeps its worklist pane and windows 1 and 2 hide theirs.
    CUIDeskTop* desk = GetDeskTop();
    // The desktop's first frame may not be in its list yet while it is made.
    if (desk && desk->GetDeskTopWndCount() > 0 && desk->GetDeskTopWnd(0) != this)
        desk->ShowControlBar(this, kBarDataSelector, false, true, nullptr);
}

CViewToolBarMgr::CViewToolBarMgr(CFrameWnd* frame) : CLVToolBarMgr(frame) {}

CViewToolBarMgr::~CViewToolBarMgr() = default;

CControlBar* CViewToolBarMgr::DynCreateControlBar(SECControlBarInfo* info) {
    CControlBar* bar = nullptr;
    // When the frame is not of the expected class the cast gives null and the request falls
    // through to the base manager.
    auto* frame = dynamic_cast<CLVDeskTopWnd*>(GetFrameWnd());
    auto* viewer = dynamic_cast<CViewDeskTopWnd*>(frame);
    if (info && frame && info->m_nBarID == CLVDeskTopWnd::kBarReportArea)
        bar = frame->CreateReportArea();
    else if (info && viewer && info->m_nBarID == CLVDeskTopWnd::kBarDataSelector)
        bar = viewer->CreateListWnd();
    else
        bar = CLVToolBarMgr::DynCreateControlBar(info);
    // The factories have given up ownership by now; with this flag MFC deletes the bar object when
    // its window is destroyed.
    if (bar) bar->m_bAutoDelete = TRUE;
    return bar;
}
