/*
 * Finds the handler for a command or window message by walking a class's message map and then the
 * maps of its bases. A command update takes the same road: DoUpdate sends a CCmdUI through
 * OnCmdMsg, and the handler calls back Enable, SetCheck, SetRadio or SetText, which change a menu
 * item by position or else a control.
 */
#include "platform/ui/cmdtarget.h"

#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP s_map = {nullptr, &s_entries[0]};
    return &s_map;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message) {
    // WM_COMMAND entries are passed over, since they also need an id and a code to match; OnCmdMsg
    // looks those up.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == message && message != WM_COMMAND) return e;
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // The code is compared as UINT because the map macros store it cast that way, so
            // CN_UPDATE_COMMAND_UI, which is -1, matches its own cast value.
            if (e->nMessage != WM_COMMAND || e->nCode != static_cast<UINT>(nCode) || nID < e->nID || nID > e->nLastID)
                continue;
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            AFX_MSGCALL call;
            call.message = WM_COMMAND;
            call.nID = nID;
            call.nCode = nCode;
            call.pExtra = pExtra;
            e->pfn(this, call);
            return TRUE;
        }
    }
    return FALSE;
}

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu) {
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther && m_pOther->GetClassName() == WC_BUTTON) {
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
    if (m_pMenu) {
        if (HMENU__::CItem* item = CMenu::FindItem(*m_pMenu, m_nIndex, MF_BYPOSITION)) {
            if (bOn)
                item->flags |= MF_RADIOCHECK;
            else
                item->flags &= ~MF_RADIOCHECK;
        }
    }
}

void CCmdUI::SetText(const wchar_t* text) {
    if (m_pMenu) {
        const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        // ModifyMenu takes a whole new set of flags, so the grey, disabled and check bits read
        // above are passed again to survive the new text.
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                            m_nID, text);
    } else if (m_pOther) {
        m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    if (!target) return FALSE;
    m_bEnableChanged = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // An item with a command handler but no update handler is enabled, and one with neither is
        // disabled; passing info makes this a question, so the command does not run.
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
