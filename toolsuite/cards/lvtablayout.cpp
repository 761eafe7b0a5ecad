/*
 * Keeps a tool card in step with the active desktop. Create makes the dialog and then adds what
 * depends on the module: two toggles and a plug-in window. OnInitDialog attaches the card to the
 * desktop and its viewing area, builds the layout buttons and puts embedded cards where the
 * template has place holders. After that messages drive it: an applied protocol rebuilds the
 * buttons, a control bar change sets a check box, and viewport updates are passed on to the
 * embedded cards. The subjects are held as raw pointers, so Detach has to run while the desktop
 * still exists.
 */
#include "toolsuite/cards/lvtablayout.h"

#include "toolsuite/toolsuiteids.h"

#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtabctrl.h"
#include "common/services/systeminfo.h"
#include "layoutrules/layout.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/dockframe.h"

namespace {

namespace NLayout = NToolSuiteIds::NLayoutCard;

CUIDeskTop* LayoutCardDeskTop() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    return info ? info->GetActiveDeskTop() : nullptr;
}

// Null both when there is no system info and when the service is absent or not a T, so callers
// need to test only this one pointer.
template <class T>
T* LayoutCardService(EQueryInterface id) {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    return info ? dynamic_cast<T*>(info->QueryInterface(id)) : nullptr;
}

// No window of the active desktop shows the data selector.
bool NoSelectorShown() {
    CUIDeskTop* desktop = LayoutCardDeskTop();
    return !desktop || !desktop->GetAnyVisibleControlBar(CLVDeskTopWnd::kBarDataSelector, nullptr);
}

// Setting a check by code raises no click notice, so mirroring a bar's state here does not toggle
// that bar again.
void SetBarCheck(CButton& button, bool on) {
    if (button.m_hWnd) button.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

} // namespace

CLVTabLayout::CLVTabLayout() = default;

CLVTabLayout::~CLVTabLayout() {
    Detach();
    // Last made, first gone.
    m_plugin.reset();
    m_keyImages.reset();
    m_presStates.reset();
    // The scroll window deletes the layout buttons it owns.
    m_scroll.reset();
    // This pointed at a child of the scroll window, so it must not outlive m_scroll.
    m_layoutButtons = nullptr;
}

// Runs on WM_DESTROY and again from the destructor; the pointers are cleared, so the second run
// does nothing. The casts must name the same observer base that was attached, because the class
// has one base for each message type.
void CLVTabLayout::Detach() {
    if (m_barsSubject) m_barsSubject->DetachObserver(static_cast<TIObserver<CUIMsgControlBarActivated>*>(this));
    if (m_layoutSubject) m_layoutSubject->DetachObserver(static_cast<TIObserver<CUIMsgHangingProtocolApplied>*>(this));
    m_barsSubject = nullptr;
    m_layoutSubject = nullptr;
}

LRESULT CLVTabLayout::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) Detach();
    return CLVTabCard::WindowProc(message, wParam, lParam);
}

// Only a failed CreateImpl gives false. The toggles and the plug-in window are extras: a missing
// service or control just leaves them out.
bool CLVTabLayout::Create(CLVTabCtrl* tabCtrl) {
    if (!CreateImpl(tabCtrl, NLayout::kTemplate, NLayout::kTab)) return false;
    const EModuleOrigin origin = tabCtrl ? tabCtrl->GetModuleOrigin() : MODULE_ORIGIN_NONE;
    if (origin == MODULE_ORIGIN_VIEWER && m_showSelector.m_hWnd) {
        m_showSelector.ShowWindow(SW_SHOWNOACTIVATE);
        m_showSelector.EnableWindow(NoSelectorShown());
    }
    auto* reports = LayoutCardService<IReportsFactory>(QI_REPORTS_FACTORY);
    if (reports && reports->IsReportingAvailable(origin) && m_showReport.m_hWnd)
        m_showReport.ShowWindow(SW_SHOWNOACTIVATE);
    if (origin == MODULE_ORIGIN_VIEWER)
        if (auto* plugin = LayoutCardService<ILVPluginModule>(QI_PLUGIN_MODULE)) {
            m_plugin = plugin->CreatePluginWindow(this);
            if (m_plugin && m_plugin->GetControl() && m_plugin->GetControl()->m_hWnd) TakePlace(&m_pluginPlace, m_plugin.get());
        }
    return true;
}

void CLVTabLayout::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(NLayout::kFrame), m_frame);
    DDX_Control(dx, static_cast<int>(NLayout::kLayoutName), m_layoutName);
    DDX_Control(dx, static_cast<int>(NLayout::kPresStatesPlace), m_presStatesPlace);
    DDX_Control(dx, static_cast<int>(NLayout::kBarsFrame), m_barsFrame);
    DDX_Control(dx, static_cast<int>(NLayout::kShowThumbnails), m_showThumbnails);
    DDX_Control(dx, static_cast<int>(NLayout::kShowSelector), m_showSelector);
    DDX_Control(dx, static_cast<int>(NLayout::kShowReport), m_showReport);
    DDX_Control(dx, static_cast<int>(NLayout::kButtonsPlace), m_buttonsPlace);
    DDX_Control(dx, static_cast<int>(NLayout::kKeyImagesPlace), m_keyImagesPlace);
    DDX_Control(dx, static_cast<int>(NLayout::kPluginPlace), m_pluginPlace);
}

BOOL CLVTabLayout::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    CUIDeskTop* desktop = LayoutCardDeskTop();
    // Without a desktop the card stays bare: nothing is observed and neither layout buttons nor
    // embedded cards are made.
    if (!desktop) return FALSE;
    m_barsSubject = desktop;
    m_barsSubject->AttachObserver(static_cast<TIObserver<CUIMsgControlBarActivated>*>(this));
    if (CUIViewingArea* area = desktop->GetViewingArea()) {
        m_layoutSubject = area;
        m_layoutSubject->AttachObserver(static_cast<TIObserver<CUIMsgHangingProtocolApplied>*>(this));
    }
    // The result can be ignored, since every applied protocol calls this again and may still bring
    // the buttons.
    BuildLayoutButtons();

    m_frame.InitSizing(0, 0, 100, 100);
    m_layoutName.InitSizing(0, 0, 100, 0);
    m_presStatesPlace.InitSizing(0, 100, 100, 100);
    m_barsFrame.InitSizing(0, 100, 100, 100);
    m_showThumbnails.InitSizing(0, 100, 0, 100);
    m_showSelector.InitSizing(0, 100, 0, 100);
    m_showReport.InitSizing(0, 100, 0, 100);
    m_keyImagesPlace.InitSizing(0, 100, 100, 100);

    // The viewer's desktop gives its key-image and presentation-state cards; the common desktop none.
    if (auto* lvDesktop = dynamic_cast<CLVDeskTop*>(desktop)) {
        m_keyImages = lvDesktop->CreateKeyImagesDialog(GetTabCtrl(), this);
        TakePlace(&m_keyImagesPlace, m_keyImages.get());
        m_presStates = lvDesktop->CreatePresentationStatesDialog(GetTabCtrl(), this);
        TakePlace(&m_presStatesPlace, m_presStates.get());
    }
    m_pluginPlace.InitSizing(0, 100, 100, 100);
    return TRUE;
}

// All tests come before RemoveControl, so a missing window leaves the place holder untouched.
void CLVTabLayout::TakePlace(CWnd* placeholder, CUIWndMove* window) {
    CWnd* wnd = window ? window->GetControl() : nullptr;
    if (!wnd || !wnd->m_hWnd || !placeholder || !placeholder->m_hWnd) return;
    const CRect place = CUIWndMove::RemoveControl(placeholder);
    wnd->MoveWindow(&place, TRUE);
    window->InitSizing(0, 100, 100, 100);
}

bool CLVTabLayout::BuildLayoutButtons() {
    // The scroll window is made once and kept; later calls replace only its child. It reaches
    // m_scroll only after Create has succeeded, so a non-null m_scroll has a window.
    if (!m_scroll) {
        if (!m_buttonsPlace.m_hWnd) return false;
        const CRect place = CUIWndMove::RemoveControl(&m_buttonsPlace);
        auto scroll = std::make_unique<CUIScrollWndEx>();
        if (!scroll->Create(WS_CHILD | WS_VISIBLE, place, this)) return false;
        scroll->InitSizing(0, 0, 100, 100);
        m_scroll = std::move(scroll);
    }
    CUIViewingArea* area = NLVAccessors::GetViewingArea();
    CUIHPMgr* manager = area ? area->GetHPMgr() : nullptr;
    // The manager may be null here. The new window stays in a local pointer until its Create
    // succeeds, so a failure frees it and m_layoutButtons still points at the old one.
    auto buttons = std::make_unique<CLVLayoutButtonsWnd>(manager, true, true);
    if (!buttons->Create(m_scroll.get(), this)) return false;
    // Each rebuild changes this pointer; one fetched earlier through GetLayoutButtons must not be
    // used afterwards.
    m_layoutButtons = buttons.release();
    // The scroll window owns it now and destroys the previous one.
    m_scroll->SetChild(m_layoutButtons, true);
    if (m_frame.m_hWnd) m_frame.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void CLVTabLayout::UpdateFromViewport(CUIViewport* viewport) {
    if (m_keyImages) m_keyImages->UpdateFromViewport(viewport);
    if (m_presStates) m_presStates->UpdateFromViewport(viewport);
    // FALSE leaves controls without an update handler as they are instead of disabling them.
    if (viewport && viewport->IsStatic() && m_hWnd) UpdateDialogControls(this, FALSE);
}

void CLVTabLayout::OnNotify(const CUIMsgHangingProtocolApplied& message) {
    BuildLayoutButtons();
    // A message without a layout still rebuilds the buttons but leaves the last name standing.
    if (m_layoutName.m_hWnd && message.m_layout) m_layoutName.SetWindowText(message.m_layout->GetName().Str().c_str());
}

// Looks for the bar in the desktop window that holds this card; a bar not found there changes
// nothing. The message is asked only for the id, and visibility is read from the bar itself.
void CLVTabLayout::OnNotify(const CUIMsgControlBarActivated& message) {
    CUIDeskTop* desktop = LayoutCardDeskTop();
    CUIDeskTopWnd* wnd = desktop ? desktop->GetDeskTopWndForChild(this) : nullptr;
    CControlBar* bar = wnd ? wnd->GetControlBar(message.GetBarId()) : nullptr;
    if (!bar) return;
    const bool visible = bar->IsWindowVisible() != FALSE;
    switch (message.GetBarId()) {
    case CLVDeskTopWnd::kBarThumbSheetSelector:
    case CLVDeskTopWnd::kBarThumbSheet: SetBarCheck(m_showThumbnails, visible); break;
    case CLVDeskTopWnd::kBarReportArea: SetBarCheck(m_showReport, visible); break;
    case CLVDeskTopWnd::kBarDataSelector:
        SetBarCheck(m_showSelector, visible);
        // A selector visible in this window keeps the toggle enabled so that it can be hidden
        // again. One visible only in another window disables it, and with none visible it is
        // enabled.
        if (m_showSelector.m_hWnd) m_showSelector.EnableWindow(visible || NoSelectorShown());
        break;
    default: break;
    }
}
