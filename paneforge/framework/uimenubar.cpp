#include "paneforge/framework/uimenubar.h"

#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"

CUIMenuBar::~CUIMenuBar() = default;

void CUIMenuBar::SyncDeskTops() {
    auto* wnd = dynamic_cast<CUIDeskTopWnd*>(m_pDockSite);
    if (CUIDeskTop* desktop = wnd ? wnd->GetDeskTop() : nullptr) desktop->SyncStates(wnd);
}

void CUIMenuBar::OnBarEndDock() { SyncDeskTops(); }

BOOL CUIMenuBar::RemoveButton(int index, BOOL noRelayout) {
    const BOOL done = SECCustomToolBar::RemoveButton(index, noRelayout);
    SyncDeskTops();
    return done;
}

BOOL CUIMenuBar::AddButton(int index, UINT id, BOOL noRelayout) {
    const BOOL done = SECMenuBar::AddButton(index, id, noRelayout);
    SyncDeskTops();
    return done;
}

void CUIMenuBar::SyncDockState(CUIMenuBar*, CUIMenuBar*) {}
