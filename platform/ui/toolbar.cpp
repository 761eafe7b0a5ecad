#include "platform/ui/toolbar.h"

#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/tooltipctrl.h"
#include "platform/ui/winapp.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr int kBorder = 2;
// More buttons than a toolbar holds: a stored list longer than this is cut.
constexpr std::size_t kMaxButtons = 512;

CString JoinIds(const std::vector<UINT>& ids) {
    std::wstring text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) text += L',';
        text += std::to_wstring(ids[i]);
    }
    return CString(text.c_str());
}

// Command ids from "1,2,0,3": anything but digits separates, numbers beyond 32 bits are passed over.
std::vector<UINT> SplitIds(const CString& text) {
    std::vector<UINT> ids;
    const std::wstring s = text.GetString();
    for (std::size_t i = 0; i < s.size() && ids.size() < kMaxButtons;) {
        if (!std::iswdigit(s[i])) {
            ++i;
            continue;
        }
        unsigned long long v = 0;
        bool tooLarge = false;
        for (; i < s.size() && std::iswdigit(s[i]); ++i) {
            v = v * 10 + static_cast<unsigned>(s[i] - L'0');
            if (v > 0xFFFFFFFFull) tooLarge = true, v = 0;
        }
        if (!tooLarge) ids.push_back(static_cast<UINT>(v));
    }
    return ids;
}

void FindToolBars(CWnd* wnd, CPoint screen, SECCustomToolBar** found) {
    for (CWnd* child = wnd->GetWindow(GW_CHILD); child && !*found; child = child->GetWindow(GW_HWNDNEXT)) {
        if (!child->IsWindowVisible()) continue;
        CRect r;
        child->GetWindowRect(&r);
        if (!r.PtInRect(screen)) continue;
        if (auto* bar = dynamic_cast<SECCustomToolBar*>(child)) {
            *found = bar;
            return;
        }
        FindToolBars(child, screen, found);
    }
}

} // namespace

BOOL SECToolBarInfoEx::LoadState(HKEY section) {
    m_bToolBar = NUi::GetProfileInt(section, L"BarType", 0) == kToolBarType;
    if (!m_bToolBar) return TRUE;
    NUi::GetProfileString(section, L"Title", &m_strTitle);
    CString buttons;
    if (NUi::GetProfileString(section, L"Buttons", &buttons)) m_btnIDs = SplitIds(buttons);
    return TRUE;
}

BOOL SECToolBarInfoEx::SaveState(HKEY section) const {
    if (!m_bToolBar) return TRUE;
    return NUi::WriteProfileInt(section, L"BarType", kToolBarType) &&
           NUi::WriteProfileString(section, L"Title", m_strTitle) &&
           NUi::WriteProfileString(section, L"Buttons", JoinIds(m_btnIDs));
}

struct SECCustomToolBar::CTrack {
    CPoint from;
    CRect start;
    CRect now;
    bool done = false;
    bool cancelled = false;
};

SECCustomToolBar::SECCustomToolBar() = default;

SECCustomToolBar::~SECCustomToolBar() {
    for (SECStdBtn* btn : m_btns) delete btn;
}

BOOL SECCustomToolBar::CreateEx(DWORD exBarStyle, CWnd* parent, DWORD style, UINT id, const wchar_t* title) {
    auto* frame = dynamic_cast<SECFrameWnd*>(parent);
    m_dwExStyle = exBarStyle;
    if (frame) {
        if (!Create(frame, title, style, id)) return FALSE;
    } else if (!parent || !CWnd::Create(WC_WND, title, (style & (WS_VISIBLE | WS_DISABLED)) | WS_CHILD, CRect(),
                                        parent, id)) {
        return FALSE;
    }
    if (m_pManager) m_pManager->Notify(id, SECToolBarManager::NotifyCreated);
    return TRUE;
}

BOOL SECCustomToolBar::DestroyWindow() { return CWnd::DestroyWindow(); }

SECStdBtn* SECCustomToolBar::GetBtn(int index) const {
    return index >= 0 && index < GetBtnCount() ? m_btns[static_cast<std::size_t>(index)] : nullptr;
}

UINT SECCustomToolBar::GetItemID(int index) const {
    const SECStdBtn* btn = GetBtn(index);
    return btn ? btn->m_nID : 0;
}

int SECCustomToolBar::IndexOf(const SECStdBtn* btn) const {
    const auto it = std::find(m_btns.begin(), m_btns.end(), btn);
    return it == m_btns.end() ? -1 : static_cast<int>(it - m_btns.begin());
}

std::vector<UINT> SECCustomToolBar::GetButtonIDs() const {
    std::vector<UINT> ids;
    for (const SECStdBtn* btn : m_btns) ids.push_back(btn->m_nID);
    return ids;
}

SECStdBtn* SECCustomToolBar::CreateButton(UINT id, SECCustomToolBar* toolbar) {
    SECCustomToolBar* target = toolbar ? toolbar : this;
    const SECBtnMapEntry* entry = nullptr;
    if (id)
        for (const SECBtnMapEntry* e = target->m_pBtnMap; e && e->m_pBtnClass; ++e)
            if (e->m_nID == id) {
                entry = e;
                break;
            }
    SECStdBtn* btn = entry ? entry->m_pBtnClass->CreateObject() : nullptr;
    if (!btn) btn = new SECStdBtn;
    btn->m_nID = id;
    btn->m_nStyle = entry ? entry->m_nStyle & ~SEC_TBBS_WINDOW : 0;
    btn->m_nImage = btn->GetType() == SECStdBtn::BtnWindow || !target->m_pBmpMgr ? -1
                                                                                 : target->m_pBmpMgr->IDToBmpIndex(id);
    btn->Init(target, entry ? entry->m_nParams : nullptr);
    btn->SetMode(0);
    return btn;
}

BOOL SECCustomToolBar::SetButtons(const UINT* ids, int count) {
    if (count < 0 || (count > 0 && !ids)) return FALSE;
    m_pCurBtn = nullptr;
    m_nPressed = -1;
    for (SECStdBtn* btn : m_btns) delete btn;
    m_btns.clear();
    for (int i = 0; i < count; ++i) m_btns.push_back(CreateButton(ids[i], this));
    LayoutButtons();
    FitToButtons();
    if (GetSafeHwnd()) Invalidate();
    return TRUE;
}

void SECCustomToolBar::ButtonsChanged(bool relayout) {
    if (relayout) {
        LayoutButtons();
        FitToButtons();
        if (GetSafeHwnd()) Invalidate();
    }
    if (m_pManager) m_pManager->Notify(static_cast<UINT>(GetDlgCtrlID()), SECToolBarManager::NotifyButtonsChanged);
}

BOOL SECCustomToolBar::AddButton(int index, UINT id, BOOL noRelayout) {
    if (index < 0 || index > GetBtnCount()) index = GetBtnCount();
    m_btns.insert(m_btns.begin() + index, CreateButton(id, this));
    ButtonsChanged(!noRelayout);
    return TRUE;
}

BOOL SECCustomToolBar::RemoveButton(int index, BOOL noRelayout) {
    SECStdBtn* btn = GetBtn(index);
    if (!btn) return FALSE;
    if (m_pCurBtn == btn) m_pCurBtn = nullptr;
    m_nPressed = -1;
    m_btns.erase(m_btns.begin() + index);
    delete btn;
    ButtonsChanged(!noRelayout);
    return TRUE;
}

int SECCustomToolBar::HitTest(CPoint pt) const {
    for (int i = 0; i < GetBtnCount(); ++i)
        if (m_btns[static_cast<std::size_t>(i)]->GetRect().PtInRect(pt)) return i;
    return -1;
}

BOOL SECCustomToolBar::GetButtonTip(CPoint pt, CString* text, CRect* rect) {
    if (m_pManager && !m_pManager->ToolTipsEnabled()) return FALSE;
    const int index = HitTest(pt);
    const SECStdBtn* btn = index >= 0 ? GetBtn(index) : nullptr;
    CWnd* owner = GetOwner();
    if (!btn || btn->m_nID == 0 || !owner || owner == this) return FALSE;
    // The owner answers as it does for its own tip control: by the command id.
    TOOLTIPTEXTW info;
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = btn->m_nID;
    info.hdr.code = TTN_NEEDTEXTW;
    const CRect place = btn->GetRect();
    owner->SendMessage(WM_NOTIFY, btn->m_nID, reinterpret_cast<LPARAM>(&info));
    info.szText[79] = L'\0'; // a full buffer keeps its end
    const CString answer =
        info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW ? CString(info.lpszText) : CString(info.szText);
    if (text) *text = answer;
    if (rect) *rect = place;
    return TRUE;
}

void SECCustomToolBar::SetConfigFocus(SECStdBtn* btn) {
    if (m_pCurBtn == btn) return;
    m_pCurBtn = btn;
    if (GetSafeHwnd()) Invalidate();
    if (m_pManager) m_pManager->Notify(static_cast<UINT>(GetDlgCtrlID()), SECToolBarManager::NotifyCurBtn);
}

void SECCustomToolBar::EnableConfigMode(BOOL enable) {
    m_bConfigMode = enable;
    if (!enable) SetConfigFocus(nullptr);
    for (int i = 0; i < GetBtnCount(); ++i)
        if (auto* btn = dynamic_cast<SECWndBtn*>(GetBtn(i))) btn->FollowConfigMode();
}

CSize SECCustomToolBar::GetButtonSize() const {
    const CSize image = m_pBmpMgr ? m_pBmpMgr->GetImageSize() : CSize(16, 15);
    const int grow = m_bLargeBtns && !(m_pBmpMgr && m_pBmpMgr->IsLarge()) ? 2 : 1;
    return CSize(image.cx * grow + 7, image.cy * grow + 7);
}

bool SECCustomToolBar::IsHorizontal() const {
    SECControlBarInfo info;
    if (GetBarInfo(&info)) return info.m_bHorz != FALSE;
    if (!GetSafeHwnd()) return true;
    CRect r;
    GetClientRect(&r);
    return r.Width() >= r.Height();
}

CSize SECCustomToolBar::CalcFixedLayout(BOOL horz) const {
    const int grip = m_dwDockStyle ? kGripperSize : 0;
    int along = grip + 2 * kBorder;
    for (const SECStdBtn* btn : m_btns) along += horz ? btn->GetSize().cx : btn->GetSize().cy;
    const int across = GetButtonSize().cy + 2 * kBorder;
    return horz ? CSize(along, across) : CSize(GetButtonSize().cx + 2 * kBorder, along);
}

void SECCustomToolBar::LayoutButtons() {
    const bool horz = IsHorizontal();
    const int grip = m_dwDockStyle ? kGripperSize : 0;
    int x = kBorder + (horz ? grip : 0), y = kBorder + (horz ? 0 : grip);
    for (SECStdBtn* btn : m_btns) {
        btn->SetPos(x, y);
        (horz ? x : y) += horz ? btn->GetSize().cx : btn->GetSize().cy;
    }
}

void SECCustomToolBar::FitToButtons() {
    auto* frame = dynamic_cast<SECFrameWnd*>(m_pDockSite);
    const SECControlBarInfo* info = frame ? frame->FindBarInfo(static_cast<UINT>(GetDlgCtrlID())) : nullptr;
    if (!info || info->m_bFloating) return;
    const CSize size = CalcFixedLayout(info->m_bHorz);
    const auto length = static_cast<float>(info->m_bHorz ? size.cx : size.cy);
    if (info->m_fPctWidth == length) return;
    frame->DockControlBar(this, info->m_nDockBarID, info->m_nRow, info->m_nColumn, length, info->m_nHeight);
}

void SECCustomToolBar::GetBarInfoEx(SECControlBarInfo* info) const {
    if (!info) return;
    auto ex = std::make_unique<SECToolBarInfoEx>();
    ex->m_bToolBar = true;
    ex->m_btnIDs = GetButtonIDs();
    if (GetSafeHwnd()) GetWindowText(ex->m_strTitle);
    info->m_pBarInfoEx = std::move(ex);
}

void SECCustomToolBar::SetBarInfoEx(const SECControlBarInfo* info) {
    const auto* ex = info ? dynamic_cast<const SECToolBarInfoEx*>(info->m_pBarInfoEx.get()) : nullptr;
    if (!ex || !ex->m_bToolBar) return;
    SetButtons(ex->m_btnIDs.data(), static_cast<int>(ex->m_btnIDs.size()));
}

SECCustomToolBar* SECCustomToolBar::ToolBarFromPoint(CPoint screen) {
    SECCustomToolBar* found = nullptr;
    for (CWnd* top : NUi::GetTopLevelWindows()) {
        if (!top->IsWindowVisible()) continue;
        CRect r;
        top->GetWindowRect(&r);
        if (r.PtInRect(screen)) FindToolBars(top, screen, &found);
        if (found) break;
    }
    return found;
}

BOOL SECCustomToolBar::DropButton(const CRect& rect, SECStdBtn* btn, BOOL copy) {
    if (!btn) return FALSE;
    const bool horz = IsHorizontal();
    const int middle = horz ? rect.CenterPoint().x : rect.CenterPoint().y;
    int index = GetBtnCount();
    for (int i = 0; i < GetBtnCount(); ++i) {
        const CRect r = m_btns[static_cast<std::size_t>(i)]->GetRect();
        if (middle < (horz ? r.CenterPoint().x : r.CenterPoint().y)) {
            index = i;
            break;
        }
    }
    const UINT id = btn->m_nID;
    SECCustomToolBar* source = btn->m_pToolBar;
    const int from = source ? source->IndexOf(btn) : -1;
    if (!copy && source && from >= 0) {
        if (source == this && (from == index || from + 1 == index)) return TRUE; // dropped where it was
        if (source == this && from < index) --index;
        source->SetConfigFocus(nullptr);
        if (!source->RemoveButton(from, FALSE)) return FALSE;
    }
    if (!AddButton(index, id, FALSE)) return FALSE;
    if (m_bConfigMode) SetConfigFocus(GetBtn(index));
    return TRUE;
}

BOOL SECCustomToolBar::DragButton(int index, CPoint point) {
    SECStdBtn* btn = GetBtn(index);
    if (!btn) return FALSE;
    if (!btn->CanDrag()) return TRUE;
    SetConfigFocus(btn);
    CRect dropped;
    if (!TrackButtonRect(btn->GetRect(), point, &dropped)) return TRUE;
    return DropDraggedButton(index, dropped, m_bDragCopy);
}

BOOL SECCustomToolBar::DropDraggedButton(int index, const CRect& screenRect, BOOL copy) {
    SECStdBtn* btn = GetBtn(index);
    if (!btn) return FALSE;
    SECCustomToolBar* target = m_pManager ? m_pManager->ToolBarUnderRect(screenRect) : nullptr;
    for (const CPoint& corner : {screenRect.TopLeft(), CPoint(screenRect.right - 1, screenRect.top),
                                 CPoint(screenRect.left, screenRect.bottom - 1),
                                 CPoint(screenRect.right - 1, screenRect.bottom - 1)})
        if (!target) target = ToolBarFromPoint(corner);
    if (target) {
        if ((m_dwToolBarFlags & kNoDragOut) && target != this) return TRUE;
        if (target->AcceptDrop()) {
            CRect r = screenRect;
            target->ScreenToClient(&r);
            return target->DropButton(r, btn, copy);
        }
    } else if (m_pManager) {
        CRect noDrop, meet;
        if (m_pManager->GetNoDropRect(&noDrop) && meet.IntersectRect(noDrop, screenRect)) return TRUE;
    }
    if (!copy) {
        SetConfigFocus(nullptr);
        if (!RemoveButton(index, FALSE)) return FALSE;
    }
    return TRUE;
}

BOOL SECCustomToolBar::TrackButtonRect(const CRect& start, CPoint point, CRect* screenResult) {
    CWinApp* app = AfxGetApp();
    if (!app || !GetSafeHwnd()) return FALSE;
    CTrack track;
    track.from = point;
    track.start = start;
    track.now = start;
    m_pTrack = &track;
    CWnd* focus = CWnd::GetFocus();
    const HWND focusHwnd = focus ? focus->m_hWnd : nullptr;
    const HWND self = m_hWnd;
    SetCapture();
    SetFocus(); // Escape cancels
    while (!track.done && IsWindow(self)) {
        MSG msg;
        if (!app->PumpMessage(&msg)) {
            track.cancelled = true;
            break;
        }
    }
    if (!IsWindow(self)) return FALSE; // the toolbar went meanwhile; this object may be gone too
    m_pTrack = nullptr;
    if (CWnd::GetCapture() == this) ReleaseCapture();
    if (focusHwnd && IsWindow(focusHwnd)) CWnd::FromHandle(focusHwnd)->SetFocus();
    if (track.cancelled || !track.done) return FALSE;
    CRect result = track.now;
    ClientToScreen(&result);
    *screenResult = result;
    return TRUE;
}

LRESULT SECCustomToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Once the drag has ended, what follows is the bar's again: one turn of
    // the drag's loop can deliver input that came after the release or the
    // cancel (a move that must not shift the drop, the next click).
    if (CTrack* track = m_pTrack; track && !track->done) {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        switch (message) {
        case WM_MOUSEMOVE:
            track->now = track->start;
            track->now.OffsetRect(pt.x - track->from.x, pt.y - track->from.y);
            return 0;
        case WM_LBUTTONUP:
            track->now = track->start;
            track->now.OffsetRect(pt.x - track->from.x, pt.y - track->from.y);
            track->done = true;
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (wParam == VK_ESCAPE) track->cancelled = track->done = true;
            return 0;
        case WM_RBUTTONDOWN:
        case WM_CAPTURECHANGED:
            track->cancelled = track->done = true;
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR: return 0;
        default: break;
        }
    }
    return SECControlBar::WindowProc(message, wParam, lParam);
}

void SECCustomToolBar::OnLButtonDown(UINT flags, CPoint pt) {
    const int index = HitTest(pt);
    if (index < 0) {
        SECControlBar::OnLButtonDown(flags, pt); // the gripper drags the bar
        return;
    }
    const bool alt = GetKeyState(VK_MENU) < 0 || GetAsyncKeyState(VK_MENU) < 0;
    if ((alt && m_pManager) || m_bConfigMode) {
        if (m_pManager && !m_pManager->CanCustomize()) return;
        const BOOL copyMode = m_bDragCopy;
        if (GetKeyState(VK_CONTROL) < 0) m_bDragCopy = TRUE;
        const HWND self = m_hWnd;
        DragButton(index, pt);
        if (IsWindow(self)) m_bDragCopy = copyMode; // (the toolbar may have gone while the drag ran)
        return;
    }
    SECStdBtn* btn = GetBtn(index);
    if (btn->GetType() != SECStdBtn::BtnStandard || (btn->m_nStyle & (TBBS_DISABLED | SEC_TBBS_NOPRESS))) return;
    m_nPressed = index;
    btn->m_nStyle |= SEC_TBBS_PRESSED;
    SetCapture();
    { const CRect r = btn->GetRect(); InvalidateRect(&r); }
}

// A quick second press arrives as a double click; on a button it is a
// press like any other, so that neither a click nor a drag goes missing.
void SECCustomToolBar::OnLButtonDblClk(UINT flags, CPoint pt) {
    if (HitTest(pt) >= 0)
        OnLButtonDown(flags, pt);
    else
        SECControlBar::OnLButtonDblClk(flags, pt);
}

void SECCustomToolBar::OnLButtonUp(UINT flags, CPoint pt) {
    SECStdBtn* btn = GetBtn(m_nPressed);
    m_nPressed = -1;
    if (CWnd::GetCapture() == this) ReleaseCapture();
    if (!btn) {
        SECControlBar::OnLButtonUp(flags, pt);
        return;
    }
    btn->m_nStyle &= ~SEC_TBBS_PRESSED;
    { const CRect r = btn->GetRect(); InvalidateRect(&r); }
    if (!btn->GetRect().PtInRect(pt)) return;
    CWnd* owner = GetOwner();
    if (owner && owner != this) owner->PostMessage(WM_COMMAND, MAKEWPARAM(btn->m_nID, BN_CLICKED), 0);
}

BOOL SECCustomToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Notifications of the controls of window buttons are the owner's, as the buttons' commands are.
    CWnd* owner = GetOwner();
    if (lParam && owner && owner != this) {
        owner->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return SECControlBar::OnCommand(wParam, lParam);
}

void SECCustomToolBar::OnSize(UINT type, int cx, int cy) {
    SECControlBar::OnSize(type, cx, cy);
    LayoutButtons();
    Invalidate();
}

namespace {

// One button in the update pass: its state lives in its style bits, a
// window button's in its control. The command-UI's other window is the
// toolbar, where the rules find the button by its id.
class CToolCmdUI : public CCmdUI {
public:
    CToolCmdUI(SECCustomToolBar* bar, SECStdBtn* btn) : m_bar(bar), m_btn(btn) {}

    void Enable(BOOL on) override {
        m_bEnableChanged = TRUE;
        if (CWnd* control = Control()) {
            if ((control->IsWindowEnabled() != FALSE) != (on != FALSE)) control->EnableWindow(on);
        }
        SetStyle(on ? m_btn->m_nStyle & ~TBBS_DISABLED : m_btn->m_nStyle | TBBS_DISABLED);
    }
    void SetCheck(int check) override {
        UINT style = m_btn->m_nStyle & ~(SEC_TBBS_CHECKED | TBBS_INDETERMINATE);
        if (check == 1) style |= SEC_TBBS_CHECKED;
        if (check == 2) style |= TBBS_INDETERMINATE;
        SetStyle(style);
    }
    void SetText(const wchar_t* text) override {
        CWnd* control = Control();
        if (!control) return;
        CString now;
        control->GetWindowText(now);
        if (now != CString(text ? text : L"")) control->SetWindowText(text);
    }

private:
    CWnd* Control() const {
        auto* wndBtn = dynamic_cast<SECWndBtn*>(m_btn);
        CWnd* control = wndBtn ? wndBtn->GetWnd() : nullptr;
        return control && control->GetSafeHwnd() ? control : nullptr;
    }
    void SetStyle(UINT style) {
        if (style == m_btn->m_nStyle) return;
        m_btn->m_nStyle = style;
        const CRect r = m_btn->GetRect();
        m_bar->InvalidateRect(&r);
    }

    SECCustomToolBar* m_bar;
    SECStdBtn* m_btn;
};

} // namespace

LRESULT SECCustomToolBar::OnIdleUpdateCmdUI(WPARAM disableIfNoHandler, LPARAM) {
    // A toolbar being arranged shows its buttons as they are.
    if (!(GetStyle() & WS_VISIBLE) || m_bConfigMode) return 0;
    CWnd* target = GetOwner();
    if (!target || target == this) target = GetParentFrame();
    if (!target) return 0;
    for (int i = 0; i < GetBtnCount(); ++i) {
        SECStdBtn* btn = GetBtn(i);
        if (!btn || btn->m_nID == 0 || btn->GetType() == SECStdBtn::BtnSeparator) continue;
        CToolCmdUI state(this, btn);
        state.m_pOther = this;
        state.m_nID = btn->m_nID;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nIndexMax = static_cast<UINT>(GetBtnCount());
        state.DoUpdate(target, disableIfNoHandler != 0);
        // A rule may have changed the buttons.
        if (i >= GetBtnCount()) break;
    }
    return 0;
}

void SECCustomToolBar::OnPaint() {
    CPaintDC dc(this);
    PaintBar(dc);
}

void SECCustomToolBar::PaintBar(CDC& dc) {
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (m_dwDockStyle) {
        // The gripper: two raised ridges along the bar's start.
        const bool horz = IsHorizontal();
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
        for (int i = 0; i < 2; ++i) {
            const int at = 2 + i * 4;
            if (horz) {
                dc.FillSolidRect(at, kBorder + 1, 1, client.Height() - 2 * kBorder - 2, light);
                dc.FillSolidRect(at + 1, kBorder + 1, 1, client.Height() - 2 * kBorder - 2, shadow);
            } else {
                dc.FillSolidRect(kBorder + 1, at, client.Width() - 2 * kBorder - 2, 1, light);
                dc.FillSolidRect(kBorder + 1, at + 1, client.Width() - 2 * kBorder - 2, 1, shadow);
            }
        }
    }
    for (SECStdBtn* btn : m_btns) btn->Render(dc);
}

BEGIN_MESSAGE_MAP(SECCustomToolBar, SECControlBar)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_SIZE()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

void SECCustomizeToolBar::DoSize(const CRect& rect) {
    if (GetSafeHwnd()) MoveWindow(&rect, TRUE);
    LayoutButtons();
    if (GetSafeHwnd()) Invalidate();
}

void SECCustomizeToolBar::LayoutButtons() {
    // Rows of buttons within the window's width.
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    const CSize button = GetButtonSize();
    int x = kBorder, y = kBorder;
    for (SECStdBtn* btn : m_btns) {
        const CSize size = btn->GetSize();
        if (x > kBorder && x + size.cx > client.Width() - kBorder) {
            x = kBorder;
            y += button.cy;
        }
        btn->SetPos(x, y);
        x += size.cx;
    }
}
