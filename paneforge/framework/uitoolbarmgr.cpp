/*
 * Manages the toolbars of one frame: their titles, fonts, saved records and first docking. The
 * constructor installs the factory that makes CUIToolBars and builds the combo-box fonts. Default
 * toolbars are defined next, through DefineDefaultTool, and exist as windows only later, so
 * UpdateTitles can name just those already created. GetBarTypeID and CreateControlBarInfoEx work
 * as a pair, so that the kind of a bar and the class of its record agree.
 */
#include "paneforge/framework/uitoolbarmgr.h"

#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/framework/uitoolbar.h"
#include "platform/ui/menubar.h"
#include "platform/ui/resources.h"
#include "widgetry/fontinfo.h"
#include "widgetry/monitorsystem.h"

namespace {
constexpr UINT kMenuBarTitle = 20619;
} // namespace

CUIToolBarMgr::CUIToolBarMgr(CFrameWnd* frame) : SECToolBarManager(frame) {
    m_fnCreateToolBar = [] { return new CUIToolBar; };
    Init();
}

CUIToolBarMgr::~CUIToolBarMgr() {
    m_fontSmall.DeleteObject();
    m_fontLarge.DeleteObject();
}

int CUIToolBarMgr::Init() {
    const CString face = CCtlMonitor::GetDefaultFontInfo().GetFaceName();
    CFont smallPoint, largePoint;
    // Sizes are in tenths of a point, so 120 is 12 points. Both fonts are tried in locals first,
    // and the members are replaced only when both succeed. After a failure m_bFontsReady is false
    // and GetFontCombobox returns null, even if an earlier call had made the fonts.
    const bool made = smallPoint.CreatePointFont(120, face) && largePoint.CreatePointFont(240, face);
    if (made) {
        LOGFONTW log{};
        smallPoint.GetLogFont(&log);
        m_fontSmall.DeleteObject();
        m_fontSmall.CreateFontIndirect(&log);
        largePoint.GetLogFont(&log);
        m_fontLarge.DeleteObject();
        m_fontLarge.CreateFontIndirect(&log);
    }
    m_bFontsReady = made;
    return made ? TRUE : FALSE;
}

CFont* CUIToolBarMgr::GetFontCombobox() {
    if (!m_bFontsReady) return nullptr;
    return LargeBtnsEnabled() ? &m_fontLarge : &m_fontSmall;
}

void CUIToolBarMgr::DefineDefaultTool(UINT id, const wchar_t* title, UINT count, UINT* ids, DWORD alignment,
                                      UINT dockBarId, UINT dockNextToId, int docked, int visible) {
    // Titles are matched to the default toolbars by position in UpdateTitles, so each definition
    // has to add exactly one here, an empty one for a null title.
    m_titles.Add(CString(title ? title : L""));
    DefineDefaultToolBar(id, title, count, ids, alignment, dockBarId, dockNextToId, docked, visible);
}

void CUIToolBarMgr::UpdateTitles() {
    const auto& defaults = GetDefaultToolBars();
    // The second limit covers default toolbars that were defined without a title entry.
    for (std::size_t i = 0; i < defaults.size() && static_cast<int>(i) < m_titles.GetSize(); ++i)
        if (SECCustomToolBar* toolbar = ToolBarFromID(defaults[i].m_nID); toolbar && toolbar->GetSafeHwnd())
            toolbar->SetWindowText(m_titles[static_cast<int>(i)]);
}

void CUIToolBarMgr::SyncManager(CUIToolBarMgr* other) {
    if (!other || other == this) return;
    EnableToolTips(other->ToolTipsEnabled());
    EnableCoolLook(other->CoolLookEnabled(), SECCustomToolBar::CBRS_EX_COOLBORDERS | SECCustomToolBar::CBRS_EX_GRIPPER);
    EnableLargeBtns(other->LargeBtnsEnabled());
}

DWORD CUIToolBarMgr::GetBarTypeID(CControlBar* bar) const {
    if (dynamic_cast<CUIControlBar*>(bar)) return kControlBarType;
    return SECToolBarManager::GetBarTypeID(bar);
}

std::unique_ptr<SECControlBarInfoEx> CUIToolBarMgr::CreateControlBarInfoEx(SECControlBarInfo* info) const {
    // A record being loaded names only its bar: the bar of that id in the frame tells its kind.
    CControlBar* bar = nullptr;
    if (info) {
        bar = dynamic_cast<CControlBar*>(info->m_pBar);
        // When the record holds no bar, the frame is asked for the one with its id. If that fails
        // too, the kit chooses the record.
        if (!bar)
            if (auto* frame = dynamic_cast<SECFrameWnd*>(GetFrameWnd())) bar = frame->GetControlBar(info->m_nBarID);
    }
    if (bar && const_cast<CUIToolBarMgr*>(this)->GetBarTypeID(bar) == kControlBarType)
        return std::make_unique<CUIControlBarInfoEx>();
    return SECToolBarManager::CreateControlBarInfoEx(info);
}

void CUIToolBarMgr::ReparentToolBars() {
    // Every kit toolbar among the frame's bars (the menu bar too) belongs to this manager.
    SECToolBarManager::ReparentToolBars();
}

void CUIToolBarMgr::SetDefaultDockState() {
    auto* frame = dynamic_cast<SECFrameWnd*>(GetFrameWnd());
    if (frame && !frame->GetControlBar(AFX_IDW_MENUBAR) && frame->GetMenuBarMenu()) {
        // The menu bar first, so that it lies at the top above every toolbar.
        CString title;
        NUi::LoadStringW(kMenuBarTitle, &title);
        auto* bar = new SECMenuBar;
        // The bar frees itself once its window is destroyed, so nobody keeps the pointer; only a
        // failed creation deletes it by hand below.
        bar->m_bAutoDelete = TRUE;
        SetToolBarInfo(bar);
        if (bar->CreateEx(GetDefaultExBarStyle(), frame, GetDefaultBarStyle(), AFX_IDW_MENUBAR, title)) {
            bar->SetMenu(frame->GetMenuBarMenu());
            bar->EnableDocking(CBRS_ALIGN_ANY);
            // Measured after SetMenu, so that the size handed to DockControlBar is that of the bar
            // with its menu.
            const CSize size = bar->CalcFixedLayout(TRUE);
            frame->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP, 0, 0, static_cast<float>(size.cx), size.cy);
            frame->ShowControlBar(bar, TRUE, FALSE);
        } else {
            delete bar;
        }
    }
    // The default toolbars are CUIToolBars unless a derived manager names another class.
    SECToolBarManager::SetDefaultDockState();
}
