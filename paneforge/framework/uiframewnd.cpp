#include "paneforge/framework/uiframewnd.h"

#include "basecraft/eventlog.h"
#include "platform/ui/dc.h"
#include "widgetry/wndutils.h"

CString CUIFrameWnd::s_className;
COLORREF CUIFrameWnd::s_background = 0;

namespace {

constexpr int kColorBtnFace = 15;

} // namespace

BEGIN_MESSAGE_MAP(CUIFrameWnd, SECFrameWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUIFrameWnd::CUIFrameWnd() {
    // Menu items without a handler stay as the modules set them.
    m_bAutoMenuEnable = FALSE;
}

CUIFrameWnd::~CUIFrameWnd() = default;

BOOL CUIFrameWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                         CWnd* parent, const wchar_t* menuName, DWORD exStyle, void* context, HICON icon) {
    (void)menuName;
    (void)context;
    (void)icon;
    if (s_className.IsEmpty()) {
        s_background = static_cast<COLORREF>(NUIWndUtils::GetSkinSysColor(kColorBtnFace));
        s_className = L"LumivueMonitorFrame";
        NUi::RegisterClassProc(s_className, nullptr);
    }
    const wchar_t* name = className && *className ? className : s_className.GetString();
    return CreateEx(exStyle, name, windowName, style & ~WS_CHILD, rect, parent, 0);
}

void CUIFrameWnd::SetBackgroundClr(COLORREF color) { s_background = color; }

COLORREF CUIFrameWnd::GetBackgroundClr() { return s_background; }

BOOL CUIFrameWnd::OnEraseBkgnd(CDC* dc) {
    if (!dc || !dc->GetPixels()) {
        NGEventLog::Log(NGEventLog::Error, 13377,
                        NGEventLog::CMessage(L"Pointer to DC is NULL, skipping erase background of frame window"));
        return FALSE;
    }
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, s_background);
    return TRUE;
}
