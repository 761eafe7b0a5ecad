/*
 * Routes commands, keys, idle updates and tooltip requests for a top-level window. A command tries
 * the frame's handlers and then the application's, and the menu walk sends a CCmdUI for each item
 * to this frame. Keys are matched against the accelerator table before normal dispatch. Closing
 * destroys the window, and PostNcDestroy then deletes the object.
 */
#include "platform/ui/frame.h"

#include "platform/ui/accel.h"
#include "platform/ui/backend.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                       CWnd* parent) {
    // WS_CHILD is stripped, so a frame with a parent still is no child window. A null or empty
    // class name falls back to WC_FRAME.
    return CreateEx(0, className && *className ? className : WC_FRAME, windowName, style & ~WS_CHILD, rect, parent, 0);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    if (!msg || msg->message < WM_KEYDOWN || msg->message > WM_SYSCHAR || !m_hWnd) return FALSE;
    const CWnd* top = GetTopLevelParent();
    // Without a top-level parent the frame's own state decides.
    if (!(top ? top : this)->IsWindowEnabled()) return FALSE;
    const HACCEL table = GetDefaultAccelerator();
    return table && TranslateAccelerator(m_hWnd, table, msg);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui) {
    const int key = ui->m_nID == ID_INDICATOR_CAPS  ? static_cast<int>(VK_CAPITAL)
                    : ui->m_nID == ID_INDICATOR_NUM ? static_cast<int>(VK_NUMLOCK)
                                                    : static_cast<int>(VK_SCROLL);
    // The low bit of GetKeyState is the toggle state; the high bit would tell whether the key is
    // held down.
    ui->Enable((GetKeyState(key) & 1) != 0);
}

void CFrameWnd::UpdateMenu(CMenu* menu) {
    if (!menu) return;
    CCmdUI state;
    state.m_pMenu = menu;
    state.m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
    for (UINT i = 0; i < state.m_nIndexMax; ++i) {
        if (CMenu* popup = menu->GetSubMenu(static_cast<int>(i))) {
            // The recursive call has its own CCmdUI, so the index and count of this level stay
            // intact.
            UpdateMenu(popup);
            continue;
        }
        const UINT id = menu->GetMenuItemID(static_cast<int>(i));
        if (id == 0 || id == kMenuError) continue; // separators
        state.m_nIndex = i;
        state.m_nID = id;
        state.DoUpdate(this, m_bAutoMenuEnable);
    }
}

void CFrameWnd::OnUpdateFrameMenu() {
    // The generation is compared around the walk, and the peer is told to sync its menu only if it
    // moved, so an idle pass without changes leaves the peer alone.
    const unsigned long before = NUi::MenuGeneration();
    UpdateMenu(GetMenu());
    if (NUi::MenuGeneration() != before)
        if (NUi::IWndPeer* peer = GetPeer()) peer->Sync(NUi::ESync::Menu);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
    if (!sysMenu) UpdateMenu(popup);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    OnUpdateFrameMenu();
    return 0;
}

void CFrameWnd::OnClose() { DestroyWindow(); }

// Nothing may touch the frame after this; one on the stack or held by a smart pointer would be
// deleted twice.
void CFrameWnd::PostNcDestroy() { delete this; }

// The range sends the three indicator ids, 0xE701 to 0xE703, to one handler, which tells them
// apart by id.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_INITMENUPOPUP()
ON_WM_CLOSE()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

BOOL CFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
    if (message != WM_NOTIFY || !lParam) return FALSE;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code != TTN_NEEDTEXTW && header->code != TTN_NEEDTEXTA) return FALSE;
    return OnToolTipText(static_cast<UINT>(wParam), header, result);
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    if (!header || (header->code != TTN_NEEDTEXTW && header->code != TTN_NEEDTEXTA)) return FALSE;
    auto* tip = reinterpret_cast<TOOLTIPTEXTW*>(header);
    UINT id = static_cast<UINT>(header->idFrom);
    // With this flag idFrom is a window handle, so the control's id serves as the command. An
    // unknown handle gives 0 and no text.
    if (tip->uFlags & TTF_IDISHWND) {
        CWnd* tool = CWnd::FromHandle(reinterpret_cast<HWND>(header->idFrom));
        id = tool ? static_cast<UINT>(tool->GetDlgCtrlID()) : 0;
    }
    if (id == 0) return FALSE;
    CString full;
    NUi::LoadStringW(id, &full);
    // "Open a file\nOpen" gives "Open"; a string without a line feed is shown whole.
    const int newline = full.Find(L'\n');
    const CString text = newline >= 0 ? full.Mid(newline + 1) : full;
    constexpr int capacity = static_cast<int>(sizeof(tip->szText) / sizeof(tip->szText[0]));
    // One element of the buffer is kept for the terminator.
    const int length = text.GetLength() < capacity - 1 ? text.GetLength() : capacity - 1;
    for (int i = 0; i < length; ++i) tip->szText[i] = text[i];
    tip->szText[length] = L'\0';
    tip->lpszText = tip->szText;
    if (result) *result = 0;
    return TRUE;
}
