#include "widgetry/dialogex.h"

#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include "basecraft/appmessages.h"
#include "platform/msgqueue.h"
#include "platform/ui/controls.h"
#include "platform/ui/winapp.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr const wchar_t* kIdProperty = L"ID";

// Geometry is stored as DWORDs; monitors left of or above the primary give negative coordinates.
LONG Signed(DWORD value) { return static_cast<LONG>(static_cast<std::int32_t>(value)); }
DWORD Unsigned(LONG value) { return static_cast<DWORD>(static_cast<std::int32_t>(value)); }

// Whether the point lies on a monitor that is there now. (The monitor
// system answers every point with some monitor, the default one for a
// point off all screens, so its rectangles are asked.)
bool IsOnAMonitor(CPoint point) {
    try {
        const CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
        for (int i = 0; i < system->GetMonitorCount(); ++i)
            if (system->GetMonitor(i).GetRect().PtInRect(point)) return true;
    } catch (const CCtlMonitorException&) {}
    return false;
}

} // namespace

CUIDialogEx::CUIDialogEx(bool adminHelp) : m_helpAdmin(adminHelp) {}

CUIDialogEx::CUIDialogEx(UINT templateId, CWnd* parent, bool adminHelp)
    : CUIChildWndEx(templateId, parent), m_helpAdmin(adminHelp) {}

void CUIDialogEx::InitDialog(const CGKey& base, const CString& name, bool rememberGeometry) {
    m_bRememberGeometry = rememberGeometry;
    m_bMaximized = false;
    m_bKeyOpen = m_key.Open(base, name, true);
    ReadFromRegistry();
}

void CUIDialogEx::OnAuthenticationFailure() {
    if (m_hWnd) SendMessage(WM_CLOSE);
}

void CUIDialogEx::ReadFromRegistry() {
    if (!m_bKeyOpen) return;
    DWORD l = 0, t = 0, r = 0, b = 0;
    if (m_key.GetTagDWORD(&l, L"LEFT") && m_key.GetTagDWORD(&t, L"TOP") && m_key.GetTagDWORD(&r, L"RIGHT") &&
        m_key.GetTagDWORD(&b, L"BOTTOM")) {
        const CRect stored(Signed(l), Signed(t), Signed(r), Signed(b));
        if (IsOnAMonitor(stored.CenterPoint())) m_rectStored = stored;
    }
    m_key.GetTagBool(&m_bMaximized, L"Maximized");
    m_key.GetTagBool(&m_bShowDialog, L"ShowDialog");
}

void CUIDialogEx::WriteToRegistry() {
    if (!m_bKeyOpen) return;
    if (m_bRememberGeometry && !(m_hWnd && IsIconic())) {
        m_key.SetTagDWORD(L"LEFT", Unsigned(m_rectStored.left));
        m_key.SetTagDWORD(L"TOP", Unsigned(m_rectStored.top));
        m_key.SetTagDWORD(L"RIGHT", Unsigned(m_rectStored.right));
        m_key.SetTagDWORD(L"BOTTOM", Unsigned(m_rectStored.bottom));
        m_key.SetTagBool(L"Maximized", m_bMaximized);
    }
    if (HasSkipOption()) m_key.SetTagBool(L"ShowDialog", m_bShowDialog);
}

void CUIDialogEx::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    if (!HasSkipOption()) return;
    int skip = m_bShowDialog ? BST_UNCHECKED : BST_CHECKED;
    DDX_Check(dx, static_cast<int>(IDC_UI_SKIP_DIALOG), skip);
    if (dx->m_bSaveAndValidate) m_bShowDialog = skip != BST_CHECKED;
}

bool CUIDialogEx::HasSkipOption() const {
    if (const CDialogTemplate* t = GetTemplate()) return t->HasItem(IDC_UI_SKIP_DIALOG);
    const auto found = GetTemplateId() ? NUi::FindDialogTemplate(GetTemplateId()) : nullptr;
    return found && found->HasItem(IDC_UI_SKIP_DIALOG);
}

bool CUIDialogEx::ShiftKeyIsDown() const { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

void CUIDialogEx::DoDefaultButton() {
    const auto id = LOWORD(static_cast<DWORD>(SendMessage(DM_GETDEFID)));
    if (id == 0) return;
    if (CWnd* button = GetDlgItem(id))
        PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
}

INT_PTR CUIDialogEx::DoModal() {
    // The owner is disabled by the modal run itself; every other visible,
    // enabled top-level window of this thread (frames on other monitors)
    // is locked meanwhile.
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
    std::vector<HWND> disabled;
    for (CWnd* wnd : NUi::GetTopLevelWindows()) {
        if (wnd == owner || wnd == this || !wnd->IsWindowVisible() || !wnd->IsWindowEnabled()) continue;
        wnd->EnableWindow(FALSE);
        disabled.push_back(wnd->m_hWnd);
    }
    struct CReenable {
        std::vector<HWND>& list;
        ~CReenable() {
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                if (IsWindow(*it)) CWnd::FromHandle(*it)->EnableWindow(TRUE);
        }
    } reenable{disabled};
    return CUIChildWndEx::DoModal();
}

LRESULT CUIDialogEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KICKIDLE: {
        if (!TMsgSync<CGMsgIdle>::HasObservers()) return FALSE;
        (new CGMsgIdle(static_cast<long>(lParam)))->Send();
        return TRUE;
    }
    case WM_DESTROY: OnDestroyDialog(); break;
    case WM_COMMANDHELP: return CDialog::DefWindowProc(message, wParam, lParam); // not the form's refusal
    default: break;
    }
    const LRESULT result = CUIChildWndEx::WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG && m_hWnd) {
        OnInitDialogDone();
    } else if (message == WM_COMMAND && result == 0 && HIWORD(wParam) == 0) {
        OnUnhandledCommand(wParam, lParam);
    }
    return result;
}

void CUIDialogEx::OnInitDialogDone() {
    SetProp(kIdProperty, reinterpret_cast<void*>(static_cast<std::uintptr_t>(GetTemplateId())));
    if (m_bRememberGeometry && !m_rectStored.IsRectEmpty()) {
        CRect r = m_rectStored;
        if ((GetStyle() & WS_CHILD) && GetParent()) GetParent()->ScreenToClient(&r);
        MoveWindow(&r, TRUE);
    }
    PerformRescale();
    // Template controls that no CUIControl took follow no rescale message:
    // they are scaled from their template place and take the group's font here.
    const CDialogTemplate* t = GetTemplate();
    std::shared_ptr<const CDialogTemplate> found;
    if (!t && GetTemplateId() && (found = NUi::FindDialogTemplate(GetTemplateId()))) t = found.get();
    for (CWnd* child = GetWindow(GW_CHILD); t && child; child = child->GetWindow(GW_HWNDNEXT))
        if (!dynamic_cast<CUIWndMove*>(child) && t->HasItem(static_cast<UINT>(child->GetDlgCtrlID())))
            NUIWndUtils::InitScaleAndFont(child, false);
    if (m_bRememberGeometry && m_bMaximized) ShowWindow(SW_SHOWMAXIMIZED);
    // A dialog the user asked not to see answers with its default button;
    // holding Shift while it opens shows it after all.
    if (HasSkipOption() && !m_bShowDialog && !ShiftKeyIsDown()) DoDefaultButton();
}

void CUIDialogEx::OnDestroyDialog() {
    RemoveProp(kIdProperty);
    m_bMaximized = (GetStyle() & WS_MAXIMIZE) != 0;
    if (!m_bMaximized && !IsIconic()) {
        // Left and top as they are; the size at scale 1, so that the
        // dialog reopened on its group comes back at its place and size.
        CRect r;
        GetWindowRect(&r);
        const double scale = GetScaleFactor();
        m_rectStored = CRect(r.left, r.top, r.left + static_cast<LONG>(r.Width() / scale),
                             r.top + static_cast<LONG>(r.Height() / scale));
    }
    WriteToRegistry();
}

bool CUIDialogEx::OnUnhandledCommand(WPARAM wParam, LPARAM lParam) {
    // Enter in a nested form: its default button's command goes to the form that owns the button.
    const int id = LOWORD(wParam);
    CWnd* sender = lParam ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
    if (!sender || GetDlgItem(id) || !(sender->SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON)) return false;
    CWnd* form = sender->GetParent();
    if (!form || form == this) return false;
    form->PostMessage(WM_COMMAND, wParam, lParam);
    return true;
}
