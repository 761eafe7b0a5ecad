/*
 * Stores toolbar images and implements the buttons that show them, from plain push buttons and
 * separators to buttons holding a child control or a combo box. A button is made through its class
 * record's factory, tied to a toolbar by Init, placed by SetPos and painted by Render. The toolbar
 * supplies the button size, the border style and the image store, with fixed sizes used when it is
 * absent. A window button creates its control in Init and afterwards moves and shows it along with
 * the button, while the combo passes its edit part's focus changes on as its own.
 */
#include "platform/ui/toolbtn.h"

#include "platform/ui/backend.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/winapp.h"

namespace {

constexpr int kSeparatorWidth = 8;

} // namespace

SECBmpMgr::SECBmpMgr() = default;
SECBmpMgr::~SECBmpMgr() = default;

// Adds the image for an id or replaces the one it has. All images share one size, set by the
// first: after a 16 by 15 image, which needs 240 pixels, any other size is refused, even for a
// replacement.
bool SECBmpMgr::SetImage(UINT id, int width, int height, const std::vector<UINT>& pixels) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return false;
    if (!m_images.empty() && m_size != CSize(width, height)) return false;
    // The bitmap is built before any member changes, so a failure leaves the store as it was.
    auto image = std::make_unique<CBitmap>();
    if (!image->CreateBitmap(width, height, 1, 32, pixels.data())) return false;
    m_size = CSize(width, height);
    if (const auto it = m_index.find(id); it != m_index.end()) {
        // A replacement keeps its index, so indices already handed out stay valid, but the old
        // bitmap is destroyed and pointers to it from GetImage are not.
        m_images[static_cast<std::size_t>(it->second)] = std::move(image);
        return true;
    }
    m_index[id] = static_cast<int>(m_images.size());
    m_images.push_back(std::move(image));
    return true;
}

// Indices handed out earlier mean nothing after this. The size is kept, yet the empty list lets
// the next SetImage choose another.
void SECBmpMgr::Clear() {
    m_index.clear();
    m_images.clear();
}

// An unknown id gives -1, which GetImage answers with null, so such a button is drawn without an
// image.
int SECBmpMgr::IDToBmpIndex(UINT id) const {
    const auto it = m_index.find(id);
    return it == m_index.end() ? -1 : it->second;
}

const CBitmap* SECBmpMgr::GetImage(int index) const {
    return index >= 0 && index < static_cast<int>(m_images.size()) ? m_images[static_cast<std::size_t>(index)].get()
                                                                   : nullptr;
}

// Pairs the class name with a factory, so a button can be made from the record without naming its
// C++ type.
SECButtonClass SECStdBtn::classSECStdBtn = {"SECStdBtn", &SECStdBtn::CreateButton};

SECStdBtn* SECStdBtn::CreateButton() { return new SECStdBtn; }

SECStdBtn::~SECStdBtn() = default;

void SECStdBtn::Init(SECCustomToolBar* toolbar, const UINT* data) {
    (void)data;
    m_pToolBar = toolbar;
    // Id 0 marks a separator, since it stands for no command.
    if (!m_nID) m_nStyle |= TBBS_SEPARATOR;
}

// A positive m_cx overrides the toolbar's button width, but not for a separator. The height is the
// toolbar's throughout, so a row stays even.
CSize SECStdBtn::GetSize() const {
    const CSize button = m_pToolBar ? m_pToolBar->GetButtonSize() : CSize(23, 22);
    if (GetType() == BtnSeparator) return CSize(kSeparatorWidth, button.cy);
    return CSize(m_cx > 0 ? m_cx : button.cx, button.cy);
}

void SECStdBtn::SetPos(int x, int y) {
    m_x = x;
    m_y = y;
}

// Paints from back to front: face, image, then the configuration frame, each over the one before.
// A checked button is drawn like a pressed one.
void SECStdBtn::Render(CDC& dc) {
    const CRect rect = GetRect();
    if (GetType() == BtnSeparator) {
        DrawSeparator(dc, rect);
        return;
    }
    const bool pressed = (m_nStyle & (SEC_TBBS_PRESSED | SEC_TBBS_CHECKED)) != 0;
    DrawFace(dc, rect, pressed);
    const CSize image = m_pToolBar && m_pToolBar->GetBmpMgr() ? m_pToolBar->GetBmpMgr()->GetImageSize() : CSize(16, 15);
    // Centres the image: a 16 by 15 image in a 23 by 22 button starts 3 pixels in from the left
    // and the top.
    CRect imageRect(CPoint(rect.left + (rect.Width() - image.cx) / 2, rect.top + (rect.Height() - image.cy) / 2),
                    image);
    // Moving the image by a pixel makes it sink together with the pressed face.
    if (pressed) imageRect.OffsetRect(1, 1);
    // Disabled is tested first, so it wins when both flags are set.
    if (m_nStyle & TBBS_DISABLED)
        DrawDisabled(dc, imageRect);
    else if (m_nStyle & TBBS_INDETERMINATE)
        DrawIndeterminate(dc, imageRect);
    else
        BlitFace(dc, imageRect);
    if (m_pToolBar && m_pToolBar->GetCurBtn() == this && m_pToolBar->InConfigMode()) {
        // The configuration focus: a dark frame inside the button.
        CRect focus = rect;
        // Stays one pixel inside, so the edge lines drawn by DrawFace remain visible.
        focus.DeflateRect(1, 1);
        const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
        dc.FillSolidRect(focus.left, focus.top, focus.Width(), 1, dark);
        dc.FillSolidRect(focus.left, focus.bottom - 1, focus.Width(), 1, dark);
        dc.FillSolidRect(focus.left, focus.top, 1, focus.Height(), dark);
        dc.FillSolidRect(focus.right - 1, focus.top, 1, focus.Height(), dark);
    }
}

void SECStdBtn::EraseBkgnd(CDC& dc, const CRect& rect) { dc.FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE)); }

void SECStdBtn::DrawFace(CDC& dc, const CRect& rect, bool pressed) {
    EraseBkgnd(dc, rect);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    const bool cool = m_pToolBar && (m_pToolBar->GetExBarStyle() & SECCustomToolBar::CBRS_EX_COOLBORDERS);
    if (!pressed && cool && !(m_nStyle & SEC_TBBS_RAISED)) return; // flat until the mouse is over it
    // Light on the top and left edges looks raised; swapping the two colours makes the button look
    // sunken.
    const COLORREF topLeft = pressed ? shadow : light, bottomRight = pressed ? light : shadow;
    dc.FillSolidRect(rect.left, rect.top, rect.Width(), 1, topLeft);
    dc.FillSolidRect(rect.left, rect.top, 1, rect.Height(), topLeft);
    dc.FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, bottomRight);
    dc.FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), bottomRight);
}

// Without a toolbar, an image store or a valid index nothing is drawn and the bare face remains.
// The cast is there only because DrawState takes a non-const bitmap.
void SECStdBtn::BlitFace(CDC& dc, const CRect& imageRect) {
    SECBmpMgr* images = m_pToolBar ? m_pToolBar->GetBmpMgr() : nullptr;
    const CBitmap* image = images ? images->GetImage(m_nImage) : nullptr;
    if (image)
        dc.DrawState(imageRect.TopLeft(), imageRect.Size(), const_cast<CBitmap*>(image), DST_BITMAP | DSS_NORMAL);
}

void SECStdBtn::DrawDisabled(CDC& dc, const CRect& imageRect) {
    SECBmpMgr* images = m_pToolBar ? m_pToolBar->GetBmpMgr() : nullptr;
    const CBitmap* image = images ? images->GetImage(m_nImage) : nullptr;
    if (image)
        dc.DrawState(imageRect.TopLeft(), imageRect.Size(), const_cast<CBitmap*>(image), DST_BITMAP | DSS_DISABLED);
}

void SECStdBtn::DrawIndeterminate(CDC& dc, const CRect& imageRect) { DrawDisabled(dc, imageRect); }

// The line's direction follows the shape of the rectangle. One of 8 by 22 is taller than wide, so
// it gets a vertical pair of lines at offsets 3 and 4, each 18 pixels long.
void SECStdBtn::DrawSeparator(CDC& dc, const CRect& rect) {
    EraseBkgnd(dc, rect);
    const bool horz = m_pToolBar == nullptr || rect.Height() >= rect.Width();
    if (horz) {
        const int x = rect.left + rect.Width() / 2 - 1;
        dc.FillSolidRect(x, rect.top + 2, 1, rect.Height() - 4, GetSysColor(COLOR_BTNSHADOW));
        dc.FillSolidRect(x + 1, rect.top + 2, 1, rect.Height() - 4, GetSysColor(COLOR_BTNHIGHLIGHT));
    } else {
        const int y = rect.top + rect.Height() / 2 - 1;
        dc.FillSolidRect(rect.left + 2, y, rect.Width() - 4, 1, GetSysColor(COLOR_BTNSHADOW));
        dc.FillSolidRect(rect.left + 2, y + 1, rect.Width() - 4, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

SECWndBtn::~SECWndBtn() = default;

// Reads four values from data when given: the control's id, its style, the width in the low word
// and drop height in the high word of the third, and an extra value. A third value of 0x00640078
// means 120 wide with a drop of 100.
void SECWndBtn::Init(SECCustomToolBar* toolbar, const UINT* data) {
    SECStdBtn::Init(toolbar, data);
    // The base call marks a button with id 0 as a separator, which one holding a control must not
    // be.
    m_nStyle &= ~TBBS_SEPARATOR;
    if (data) {
        m_nWndID = data[0];
        m_dwWndStyle = data[1];
        m_cx = static_cast<int>(LOWORD(data[2]));
        m_nDropHeight = static_cast<int>(HIWORD(data[2]));
        m_nExtra = data[3];
    }
    if (!m_nWndID) m_nWndID = m_nID;
    if (m_cx <= 0) m_cx = 100;
    // Without a toolbar window there is no parent for the control, so only the settings above are
    // recorded.
    if (!toolbar || !toolbar->GetSafeHwnd()) return;
    const CSize size = GetSize();
    // A combo box takes the height of its dropped list as part of its creation height, hence the
    // added drop height.
    CRect rect(CPoint(m_x, m_y), CSize(size.cx, size.cy + m_nDropHeight));
    // Only the low 16 bits, where a control's own styles lie, come from the data; the general
    // window styles are fixed here.
    const DWORD style = (m_dwWndStyle & 0xFFFF) | WS_CHILD | WS_VISIBLE | WS_VSCROLL;
    if (CreateWnd(toolbar, style, rect, m_nWndID) && toolbar->InConfigMode()) FollowConfigMode();
}

// Copies the toolbar's current mode to the control's peer in both directions, so it has to be
// called again after each change of mode. It does nothing before the control exists.
void SECWndBtn::FollowConfigMode() {
    CWnd* wnd = GetWnd();
    NUi::IWndPeer* peer = wnd && wnd->GetSafeHwnd() ? wnd->GetPeer() : nullptr;
    if (peer) peer->SetMouseThrough(m_pToolBar && m_pToolBar->InConfigMode());
}

CSize SECWndBtn::GetSize() const {
    const CSize button = m_pToolBar ? m_pToolBar->GetButtonSize() : CSize(23, 22);
    return CSize(m_cx > 0 ? m_cx : button.cx, button.cy);
}

// The position is stored even without a control, and Init later creates the control there.
void SECWndBtn::SetPos(int x, int y) {
    SECStdBtn::SetPos(x, y);
    CWnd* wnd = GetWnd();
    if (!wnd || !wnd->GetSafeHwnd()) return;
    const CSize size = GetSize();
    wnd->MoveWindow(x, y, size.cx, size.cy, TRUE);
}

void SECWndBtn::Show(BOOL show) {
    CWnd* wnd = GetWnd();
    // Showing without activation leaves the user's active window alone.
    if (wnd && wnd->GetSafeHwnd()) wnd->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void SECWndBtn::Render(CDC& dc) {
    // The control paints itself; the toolbar's face shows around it.
    EraseBkgnd(dc, GetRect());
}

SECButtonClass SECComboBtn::classSECComboBtn = {"SECComboBtn", &SECComboBtn::CreateButton};

SECStdBtn* SECComboBtn::CreateButton() { return new SECComboBtn; }

SECComboBtn::~SECComboBtn() = default;

// The low two style bits select the combo type. With none set, a drop-down list is chosen, which
// needs no edit part; CBS_DROPDOWN gets one.
BOOL SECComboBtn::CreateWnd(CWnd* parent, DWORD style, const CRect& rect, UINT id) {
    if ((style & 0x3) == 0) style |= CBS_DROPDOWNLIST;
    if (!CComboBox::Create(style, rect, parent, id)) return FALSE;
    if ((style & 0x3) == CBS_DROPDOWN && !m_edit.Create(this)) {
        // The combo is not left behind without its edit part: its window is destroyed and the
        // caller sees a plain failure.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

LRESULT SECComboBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The typing happens in the edit part.
    if (message == WM_SETFOCUS && m_edit.GetSafeHwnd()) {
        // Moving the focus sends WM_SETFOCUS to the edit, which then notifies the combo's parent.
        // A combo without an edit part goes to the base class below.
        m_edit.SetFocus();
        return 0;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

BOOL SECComboBtnEdit::Create(SECComboBtn* combo) {
    CRect client;
    combo->GetClientRect(&client);
    if (!CEdit::Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, client, combo, kEditId)) return FALSE;
    // GetComboBtn finds the combo through this owner, so without it focus changes would not be
    // reported.
    SetOwner(combo);
    return TRUE;
}

SECComboBtn* SECComboBtnEdit::GetComboBtn() const { return dynamic_cast<SECComboBtn*>(GetOwner()); }

// The edit handles the message first, so its own focus state is settled before the parent hears of
// it. The notification carries the combo's id and handle, so the parent need not know of the edit.
LRESULT SECComboBtnEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        // The combo's parent hears it as the combo's own notification.
        SECComboBtn* combo = GetComboBtn();
        CWnd* parent = combo ? combo->GetParent() : nullptr;
        if (parent)
            parent->SendMessage(WM_COMMAND,
                                MAKEWPARAM(static_cast<WORD>(combo->GetDlgCtrlID()),
                                           static_cast<WORD>(message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS)),
                                reinterpret_cast<LPARAM>(combo->m_hWnd));
    }
    return result;
}

UINT SECComboBtn::ToolBarWndNotifyMessage() {
    static const UINT message = RegisterWindowMessageW(L"WM_SECTOOLBARWNDNOTIFY");
    return message;
}

// Enter is reported to the frame and then still goes through the base class; the base result alone
// decides whether the key counts as handled.
BOOL SECComboBtn::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_hWnd)
        if (CWnd* frame = GetParentFrame())
            frame->SendMessage(ToolBarWndNotifyMessage(),
                               MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(kNotifyEnterKey)),
                               reinterpret_cast<LPARAM>(m_hWnd));
    return CComboBox::PreTranslateMessage(msg);
}
