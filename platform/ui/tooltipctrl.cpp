/*
 * Keeps a list of tools and the current text for each tip window, and answers that window's
 * messages in one procedure. The CToolTipCtrl methods mostly just send messages; TipProc does the
 * work on the CTipData attached to the window. A relayed mouse move or an explicit update picks a
 * tool and fetches its text. Handles of created tips also go into a shared list, which FindToolTip
 * walks to find the tip for a screen point. No drawing is done here.
 */
#include "platform/ui/tooltipctrl.h"

#include "platform/ui/cursorpos.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <vector>

namespace {

class CTipData : public NUi::CClassData {
public:
    // Shallow copies of the callers' structures: lpszText stays the caller's pointer, so that
    // buffer must outlive the tool's entry here.
    std::vector<TOOLINFOW> tools;
    bool active = true;
    int maxWidth = -1;
    CString shown;
};

// Attaches the state on first use, so whichever message reaches the window first finds the
// defaults in place.
CTipData& TipData(CWnd* wnd) {
    auto* data = static_cast<CTipData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CTipData>());
        data = static_cast<CTipData*>(NUi::GetClassData(wnd));
    }
    return *data;
}

// The text of the tool: its own, or the notification window's answer.
CString TipText(CWnd* tip, const TOOLINFOW& tool) {
    // The callback marker is a pointer value of -1, not a string, so it must be compared before
    // the text is read.
    if (tool.lpszText != LPSTR_TEXTCALLBACKW) return tool.lpszText ? CString(tool.lpszText) : CString();
    CWnd* target = tool.hwnd ? CWnd::FromHandle(tool.hwnd) : nullptr;
    if (!target) return CString();
    NMTTDISPINFOW info;
    info.hdr.hwndFrom = tip->m_hWnd;
    info.hdr.idFrom = tool.uId;
    info.hdr.code = TTN_NEEDTEXTW;
    info.uFlags = tool.uFlags;
    info.lParam = tool.lParam;
    target->SendMessage(WM_NOTIFY, tool.uId, reinterpret_cast<LPARAM>(&info));
    info.szText[79] = L'\0'; // a full buffer keeps its end
    // The notification window may set lpszText or fill szText; a usable pointer wins, and szText
    // is the fallback.
    return info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW ? CString(info.lpszText) : CString(info.szText);
}

// Clears the old text first, so an inactive tip or one without tools ends up empty. The loop does
// not stop at a match: where tool windows overlap, the one added last wins.
void UpdateTip(CWnd* tip, CTipData& data) {
    data.shown.Empty();
    if (!data.active || data.tools.empty()) return;
    // The tool under the cursor, else the first.
    const TOOLINFOW* tool = &data.tools.front();
    CPoint at;
    GetCursorPos(&at);
    for (const TOOLINFOW& t : data.tools) {
        if (!(t.uFlags & TTF_IDISHWND)) continue;
        CWnd* wnd = CWnd::FromHandle(reinterpret_cast<HWND>(t.uId));
        CRect r;
        if (wnd && IsWindow(wnd->m_hWnd)) wnd->GetWindowRect(&r);
        if (r.PtInRect(at)) tool = &t;
    }
    data.shown = TipText(tip, *tool);
}

// The tip controls made so far; those destroyed since are skipped.
std::vector<HWND>& TipCtrlsMade() {
    static std::vector<HWND> made;
    return made;
}

LRESULT TipProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CTipData& data = TipData(wnd);
    switch (message) {
    case TTM_ADDTOOLW:
        if (!lParam) return FALSE;
        data.tools.push_back(*reinterpret_cast<const TOOLINFOW*>(lParam));
        return TRUE;
    case TTM_ACTIVATE:
        data.active = wParam != 0;
        // Activating again does not bring the text back; it stays empty until the next update or
        // relayed move.
        if (!data.active) data.shown.Empty();
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = data.maxWidth;
        data.maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_RELAYEVENT: {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_MOUSEMOVE && data.active) UpdateTip(wnd, data);
        return 0;
    }
    case TTM_UPDATE: UpdateTip(wnd, data); return 0;
    case TTM_GETTEXTW:
        // In this control lParam points to a CString that receives the text, so a sender must pass
        // that type, as GetShownText does.
        if (lParam) *reinterpret_cast<CString*>(lParam) = data.shown;
        return 0;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

} // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // The static initialiser binds the window procedure once, before the first window of the class
    // is created.
    static const bool registered = [] {
        NUi::RegisterClassProc(WC_TOOLTIPS, &TipProc);
        return true;
    }();
    (void)registered;
    if (!CWnd::Create(WC_TOOLTIPS, L"", WS_POPUP | style, CRect(0, 0, 0, 0), parent, 0)) return FALSE;
    std::vector<HWND>& made = TipCtrlsMade();
    // Dropping dead handles at each creation keeps the list from growing with every tip ever made.
    made.erase(std::remove_if(made.begin(), made.end(), [](HWND h) { return !IsWindow(h); }), made.end());
    made.push_back(m_hWnd);
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(const TOOLINFOW& info) {
    return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) ? TRUE : FALSE;
}
void CToolTipCtrl::Activate(BOOL active) { SendMessage(TTM_ACTIVATE, active); }
void CToolTipCtrl::RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
void CToolTipCtrl::Update() { SendMessage(TTM_UPDATE); }
int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
CString CToolTipCtrl::GetShownText() const {
    CString text;
    const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETTEXTW, 0, reinterpret_cast<LPARAM>(&text));
    return text;
}

// The first match wins, by tip creation and then by order of adding. Both output pointers may be
// null, and a tool with empty text still counts as found.
bool NUi::FindToolTip(CWnd* wnd, CPoint screen, CString* text, CRect* area) {
    if (!wnd || !IsWindow(wnd->m_hWnd)) return false;
    // A copy: answering a tip's text may make or destroy tip controls.
    const std::vector<HWND> made = TipCtrlsMade();
    for (HWND hwnd : made) {
        CWnd* tip = IsWindow(hwnd) ? CWnd::FromHandle(hwnd) : nullptr;
        auto* data = tip ? dynamic_cast<CTipData*>(NUi::GetClassData(tip)) : nullptr;
        if (!data || !data->active) continue;
        for (const TOOLINFOW& tool : data->tools) {
            CRect place;
            if (tool.uFlags & TTF_IDISHWND) {
                if (reinterpret_cast<HWND>(tool.uId) != wnd->m_hWnd) continue;
                wnd->GetWindowRect(&place);
            } else {
                if (tool.hwnd != wnd->m_hWnd) continue;
                place = tool.rect;
                wnd->ClientToScreen(&place);
            }
            if (!place.PtInRect(screen)) continue;
            const TOOLINFOW found = tool; // the text's answer may add tools
            const CString shown = TipText(tip, found);
            // Fetching the text may have destroyed the tip, so its handle is tested and its data
            // looked up again before storing.
            if (IsWindow(hwnd))
                if (auto* still = dynamic_cast<CTipData*>(NUi::GetClassData(tip))) still->shown = shown;
            if (text) *text = shown;
            if (area) *area = place;
            return true;
        }
    }
    return false;
}
