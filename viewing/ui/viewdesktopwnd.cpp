#include "viewing/ui/viewdesktopwnd.h"

#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtooltabs.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/viewing/reportarea.h"

namespace {

// Docking at the left and right edges only.
constexpr DWORD kDockLeftRight = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;

} // namespace

CViewDeskTopWnd::CViewDeskTopWnd() { SetControlBarManager(std::make_unique<CViewToolBarMgr>(this)); }

CViewDeskTopWnd::~CViewDeskTopWnd() = default;

CControlBar* CViewDeskTopWnd::CreateTooltabs() {
    auto tooltabs = std::make_unique<CLVTooltabs>(GetLVDeskTop(), this);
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

void CViewDeskTopWnd::CreateControlBars() {
    CreateControlBar(kBarTooltabs);
    CreateControlBar(kBarThumbSheet);
}

CViewToolBarMgr::CViewToolBarMgr(CFrameWnd* frame) : CLVToolBarMgr(frame) {}

CViewToolBarMgr::~CViewToolBarMgr() = default;

CControlBar* CViewToolBarMgr::DynCreateControlBar(SECControlBarInfo* info) {
    CControlBar* bar = nullptr;
    auto* frame = dynamic_cast<CLVDeskTopWnd*>(GetFrameWnd());
    if (info && frame && info->m_nBarID == CLVDeskTopWnd::kBarReportArea)
        bar = frame->CreateReportArea();
    else
        bar = CLVToolBarMgr::DynCreateControlBar(info);
    if (bar) bar->m_bAutoDelete = TRUE;
    return bar;
}
