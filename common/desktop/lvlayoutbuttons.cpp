/*
 * Shows hanging layouts as a grid of owner-drawn buttons, automated ones first and defaults after
 * them. OnInitDialog collects the layouts, derives one button size from the first of them and has
 * CalculatePositions work out the grid; AddLayoutButtons then makes the buttons in that order.
 * OnSize calculates the grid again and moves the buttons by the same index. A click travels as a
 * command through OnCmdMsg to the parent or the target, and GetLayout turns a control id back into
 * its layout. Each button polls the pointer by timer to show its name in the status bar.
 */
#include "common/desktop/lvlayoutbuttons.h"

#include "common/desktop/lvaccessors.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "layoutrules/hpmgr.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "platform/ui/cursorpos.h"
#include "platform/ui/dc.h"
#include "platform/ui/tooltipctrl.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT kLayoutButtonsTemplate = 30407;
constexpr UINT kLayoutButtonsPlaceholder = 30409;
constexpr UINT_PTR kLayoutButtonHoverTimer = 1;
constexpr UINT kLayoutButtonHoverMs = 100;
// The tooltip structure has room for 80 characters, and one of them is the terminator.
constexpr std::size_t kLayoutButtonTipChars = 79;

// The status bar of the active desktop's window that holds the button.
void LayoutButtonStatusText(CWnd* button, const CString& text) {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    CUIDeskTop* desk = system ? system->GetActiveDeskTop() : nullptr;
    if (!desk) return;
    desk->SetStatusBarText(text, desk->GetDeskTopWndForChild(button));
}

// A percentage, where 100 means unscaled; that is also the answer for a window without a monitor
// group.
unsigned long LayoutButtonsRescale(const CWnd* wnd) {
    const CCtlMonitorGroup* group = NUIWndUtils::GetMonitorGroup(wnd);
    return group ? group->GetRescaleFactor() : 100;
}

} // namespace

// ---- one button ----

CLVLayoutButton::~CLVLayoutButton() {
    if (m_hWnd) DestroyWindow();
}

bool CLVLayoutButton::Create(CVLayout* layout, const CCtlMonitorGroup* group, const CRect& rect, CWnd* parent,
                             UINT id) {
    // The button holds its own reference, so the layout lives at least as long as the button that
    // draws it.
    m_layout = ref_ptr<CVLayout>(layout);
    m_group = group;
    m_hovering = false;
    // The name becomes the window text. It isn't drawn by DrawItem, but the tooltip handler reads
    // it from there.
    const CString name = layout ? layout->GetName() : CString();
    return CButton::Create(name, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_OWNERDRAW, rect, parent, id) != FALSE;
}

void CLVLayoutButton::DrawItem(DRAWITEMSTRUCT* item) {
    if (!m_layout || !item || !item->hDC) return;
    CDC* dc = item->hDC;
    CRect r(item->rcItem);
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&r, NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE));
    dc->DrawEdge(&r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // Leaves room for the edge just drawn, so the layout doesn't paint over it. The rectangle is
    // then scaled to the layout's monitor configuration, and shifted by one pixel while pressed.
    r.DeflateRect(3, 3);
    if (m_group) NLayoutRules::ScaleRect(&r, *m_group, m_layout->GetMonitorConfig());
    if (pressed) r.OffsetRect(1, 1);
    m_layout->Draw(dc, r, INDICATORS_SQUARES, LayoutButtonsRescale(this), false);
}

void CLVLayoutButton::OnTimer(UINT_PTR id) {
    if (id != kLayoutButtonHoverTimer) return;
    CPoint at;
    // Cursor and window rectangle are both in screen coordinates, so they compare without
    // conversion.
    GetCursorPos(&at);
    CRect r;
    GetWindowRect(&r);
    const bool inside = r.PtInRect(at) != FALSE;
    // The text is set on the first tick inside and not again on later ones. The first tick outside
    // clears it and stops the timer, which the next mouse move over the button starts again.
    if (inside && !m_hovering) {
        m_hovering = true;
        LayoutButtonStatusText(this, m_layout ? m_layout->GetName() : CString());
    } else if (!inside && m_hovering) {
        LayoutButtonStatusText(this, CString());
        m_hovering = false;
        KillTimer(kLayoutButtonHoverTimer);
    }
}

LRESULT CLVLayoutButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Setting a timer with the same id restarts it, so while the mouse keeps moving the tick is
    // put off until about 100 ms after the last move.
    if (message == WM_MOUSEMOVE) SetTimer(kLayoutButtonHoverTimer, kLayoutButtonHoverMs);
    if (message == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

// ---- the window of the buttons ----

CLVLayoutButtonsWnd::CLVLayoutButtonsWnd(CUIHPMgr* hpMgr, bool automated, bool defaults)
    : m_hpMgr(hpMgr), m_automated(automated), m_defaults(defaults) {}

CLVLayoutButtonsWnd::~CLVLayoutButtonsWnd() {
    // The buttons go before the dialog's window.
    m_buttons.clear();
}

BOOL CLVLayoutButtonsWnd::Create(CWnd* parent, CCmdTarget* target) {
    // The target is not owned. It must stay valid while this window can still receive commands.
    m_target = target;
    return CDialog::Create(kLayoutButtonsTemplate, parent);
}

ref_ptr<CVLayout> CLVLayoutButtonsWnd::GetLayout(int id) const {
    // Buttons whose window wasn't created are passed over, as they have no control id to ask for.
    // An unknown id gives an empty reference.
    for (const auto& button : m_buttons)
        if (button->m_hWnd && button->GetDlgCtrlID() == id) return ref_ptr<CVLayout>(button->GetLayout());
    return ref_ptr<CVLayout>();
}

// Multiplies the placeholder height by the shape's height over its width, rounded to the nearest
// pixel: a shape of 1600 by 1200 and a height of 40 give 30. An empty shape, as when there is no
// layout or monitor group, keeps the placeholder height and avoids a division by zero.
int CLVLayoutButtonsWnd::ButtonHeightFor(const CRect& shape, int placeholderHeight) {
    if (shape.Height() == 0 || shape.Width() == 0) return placeholderHeight;
    return static_cast<int>(std::floor(static_cast<double>(shape.Height()) * placeholderHeight / shape.Width() + 0.5));
}

double CLVLayoutButtonsWnd::ScaleOfGroup() const { return LayoutButtonsRescale(this) / 100.0; }

// Lays the buttons out row by row and centres the columns. With 7 buttons of 60 by 45, a client
// width of 200 and no scaling there are 3 columns, 3 rows and a margin of 10; button 4 is in row
// 1, column 1, at left 70 and top 45. On false the positions are left untouched.
bool CLVLayoutButtonsWnd::CalculatePositions(RG<CRect>* positions, const CRect& client) {
    if ((m_buttonWidth == 0 && m_buttonHeight == 0) || !GetParent() || !positions) return false;
    const double s = ScaleOfGroup();
    int w = static_cast<int>(std::floor(m_buttonWidth * s + 0.5));
    int h = static_cast<int>(std::floor(m_buttonHeight * s + 0.5));
    if (w <= 0) return false;
    // At least one column, even if the client is narrower than a button; the division into rows
    // below depends on it.
    const int columns = std::max(1, client.Width() / w);
    const int rows = m_buttonCount / columns + (m_buttonCount % columns != 0 ? 1 : 0);
    int margin = (client.Width() - columns * w) / 2;
    // For a button of 60 by 45 in a width of 40 the margin is -10, so the new width is 40 and the
    // height 30.
    if (margin < 0) {
        // Narrower than one button: the button takes the width, keeping its shape.
        const int narrow = w + 2 * margin;
        h = static_cast<int>(std::floor(static_cast<double>(narrow) * h / w + 0.5));
        w = narrow;
        margin = 0;
    }
    // Dividing by the scale turns the height back into unscaled units: 3 rows of 68 pixels at 150
    // percent give 136.
    m_nTemplateHeight = static_cast<int>(std::floor(rows * h / s + 0.5));
    positions->RemoveAll();
    for (int i = 0; i < m_buttonCount; ++i) {
        const int row = i / columns, column = i % columns;
        const int left = column * w + margin, top = row * h;
        positions->Add(CRect(left, top, left + w, top + h));
    }
    return true;
}

void CLVLayoutButtonsWnd::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(kLayoutButtonsPlaceholder), m_placeholder);
}

BOOL CLVLayoutButtonsWnd::OnInitDialog() {
    if (!CUIChildWndEx::OnInitDialog()) return FALSE;
    const CRect placeholder = CUIWndMove::RemoveControl(&m_placeholder);
    RGR<CVLayout> automated, defaults;
    CUIViewingArea* area = m_automated ? NLVAccessors::GetViewingArea() : nullptr;
    if (area)
        for (const ref_ptr<CVLayout>& layout : area->GetAutomatedHangingProtocols()) automated.Add(layout.get());
    if (m_defaults && m_hpMgr) m_hpMgr->GetDefaultHPs(&defaults);
    // The count must be set before CalculatePositions, which makes one rectangle per button from
    // it.
    m_buttonCount = automated.GetSize() + defaults.GetSize();
    const CCtlMonitorGroup* group = m_hpMgr ? m_hpMgr->GetMonitorGroup() : nullptr;
    CRect shape;
    // One layout sets the shape for the whole grid: the first automated one, else the first
    // default.
    const CVLayout* first = !automated.IsEmpty()  ? automated.GetAt(0)
                            : !defaults.IsEmpty() ? defaults.GetAt(0)
                                                  : nullptr;
    if (first && group) NLayoutRules::ScaleRect(&shape, *group, first->GetMonitorConfig());
    m_buttonWidth = placeholder.Width();
    m_buttonHeight = ButtonHeightFor(shape, placeholder.Height());
    GetClientRect(&m_client);
    RG<CRect> positions;
    if (CalculatePositions(&positions, m_client)) {
        // One running index for both calls, so the defaults continue where the automated ones
        // stop. With 2 automated layouts the first default takes position 2, yet its id is
        // kFirstDefaultId.
        int next = 0;
        AddLayoutButtons(automated, kFirstAutomatedId, positions, &next);
        AddLayoutButtons(defaults, kFirstDefaultId, positions, &next);
        PerformRescale();
    }
    return FALSE;
}

// Ids count from firstId within a group, while positions count across both groups. The buttons are
// appended in the order of the positions, which OnSize needs to match them again.
void CLVLayoutButtonsWnd::AddLayoutButtons(const RGR<CVLayout>& layouts, UINT firstId, const RG<CRect>& positions,
                                           int* next) {
    const CCtlMonitorGroup* group = m_hpMgr ? m_hpMgr->GetMonitorGroup() : nullptr;
    for (int i = 0; i < layouts.GetSize() && *next < positions.GetSize(); ++i) {
        auto button = std::make_unique<CLVLayoutButton>();
        button->Create(layouts.GetAt(i), group, positions[(*next)++], this, firstId + static_cast<UINT>(i));
        m_buttons.push_back(std::move(button));
    }
}

void CLVLayoutButtonsWnd::OnSize(UINT type, int cx, int cy) {
    (void)type, (void)cx, (void)cy;
    CRect client;
    GetClientRect(&client);
    // The same size needs no work. The new rectangle is remembered at the end, so a layout that
    // could not be calculated is tried again at the next size message.
    if (client == m_client) return;
    RG<CRect> positions;
    if (!CalculatePositions(&positions, client)) return;
    for (std::size_t i = 0; i < m_buttons.size() && static_cast<int>(i) < positions.GetSize(); ++i) {
        CLVLayoutButton* button = m_buttons[i].get();
        // A button without a window is skipped but still uses up its index, so those after it keep
        // their places.
        if (!button->m_hWnd) continue;
        button->MoveWindow(&positions[static_cast<int>(i)], TRUE);
        button->Invalidate();
    }
    m_client = client;
}

// This window's own handlers come first, then the parent, then the target given to Create; the
// first to handle the command ends the search.
BOOL CLVLayoutButtonsWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (CUIChildWndEx::OnCmdMsg(id, code, extra, info)) return TRUE;
    if (CWnd* parent = GetParent())
        if (parent->OnCmdMsg(id, code, extra, info)) return TRUE;
    return m_target && m_target->OnCmdMsg(id, code, extra, info);
}

BOOL CLVLayoutButtonsWnd::OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) {
    (void)id;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    // With this flag idFrom holds a window handle and not a control id; without it the cast below
    // would make a handle out of a plain number.
    if (!info || !(info->uFlags & TTF_IDISHWND)) return FALSE;
    CWnd* control = CWnd::FromHandle(reinterpret_cast<HWND>(info->hdr.idFrom));
    if (!control || !control->m_hWnd) return FALSE;
    const UINT controlId = static_cast<UINT>(control->GetDlgCtrlID());
    if (controlId < kFirstAutomatedId || controlId > kLastId) return FALSE;
    CString name;
    control->GetWindowText(name);
    const std::wstring text = name.GetString();
    // Longer names are cut to fit the buffer inside the structure. The text pointer is then set to
    // that buffer, which outlives this call, unlike the local string.
    const std::size_t n = std::min(text.size(), kLayoutButtonTipChars);
    std::copy_n(text.begin(), n, info->szText);
    info->szText[n] = L'\0';
    info->lpszText = info->szText;
    if (result) *result = 0;
    return TRUE;
}

LRESULT CLVLayoutButtonsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
        LRESULT result = 0;
        // A tooltip request that isn't for a layout button goes on to the base class.
        if (OnToolTipNotify(static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), &result)) return result;
    }
    const LRESULT result = CUIChildWndEx::WindowProc(message, wParam, lParam);
    // Runs after the base class has handled the new size, and the window is checked again because
    // that handling may have ended it.
    if (message == WM_SIZE && m_hWnd) OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return result;
}
