/*
 * Draws a link as blue underlined text and hands it on when the left mouse button is released over
 * it. The stored string is both painted and opened, so the two cannot differ. A click uses the
 * opener set for the whole process, or starts the desktop's handler as a detached process when
 * none is set. That opener is shared by all links and guarded by a mutex.
 */
#include "paneforge/framework/hyperlink.h"

#include "platform/process.h"
#include "platform/ui/dc.h"
#include "platform/sync.h"
#include "platform/ui/input.h"

#include <mutex>
#include <utility>

namespace {

constexpr COLORREF kLinkBlue = RGB(0, 0, 255);
constexpr BYTE kAnsiCharset = 0;
constexpr BYTE kSwissFamily = 0x20;
constexpr UINT kLinkNcHitTest = 0x0084;

std::mutex g_linkOpenerLock;
CUIHyperLink::COpener g_linkOpener;

} // namespace

CUIHyperLink::CUIHyperLink() {
    LOGFONTW font{};
    font.lfHeight = 15;
    font.lfWeight = FW_NORMAL;
    font.lfUnderline = 1;
    font.lfCharSet = kAnsiCharset;
    font.lfPitchAndFamily = kSwissFamily;
    wcsncpy(font.lfFaceName, L"Arial", LF_FACESIZE - 1);
    m_font.CreateFontIndirect(&font);
    m_hand = LoadCursor(nullptr, IDC_HAND);
}

CUIHyperLink::~CUIHyperLink() = default;

void CUIHyperLink::SetURL(const CString& url) {
    m_url = url;
    // Before the window exists only the string is kept; OnPaint reads it later.
    if (m_hWnd) {
        SetWindowText(url);
        Invalidate();
    }
}

void CUIHyperLink::SetOpener(COpener opener) {
    std::lock_guard lock(g_linkOpenerLock);
    g_linkOpener = std::move(opener);
}

// The link is one argument of its own: no shell sees it, and one that
// would read as an option is refused.
bool CUIHyperLink::OpenWithDesktop(const CString& url) {
    if (url.IsEmpty() || url[0] == L'-') return false;
    CString quoted;
    for (int i = 0; i < url.GetLength(); ++i) {
        const wchar_t c = url[i];
        // The command line is split into arguments again, so a quote or backslash needs a
        // backslash before it: a"b becomes a\"b and cannot end the argument early.
        if (c == L'"' || c == L'\\') quoted += L'\\';
        quoted += c;
    }
    NPlat::SSpawn spawn;
    spawn.commandLine = L"xdg-open \"" + quoted + L"\"";
    spawn.detached = true;
    const NPlat::UnixProcessId pid = NPlat::Spawn(spawn);
    if (pid <= 0) return false;
    if (void* handle = NPlat::CreateProcessHandle(pid)) NPlat::CloseHandle(handle);
    // Nothing waits for the child: true means that it was started, not that the link was shown.
    return true;
}

LRESULT CUIHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A static control takes no mouse input unless it says the whole of it is client area.
    if (message == kLinkNcHitTest) return HTCLIENT;
    return CStatic::WindowProc(message, wParam, lParam);
}

void CUIHyperLink::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetTextColor(kLinkBlue);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(m_url, &client, DT_TOP);
    // The font outlives this device context, so it must not stay selected in it.
    dc.SelectObject(old);
}

void CUIHyperLink::OnLButtonUp(UINT, CPoint) {
    COpener opener;
    {
        // Only the copy is made under the lock; the opener runs after its release, so it may
        // itself call SetOpener without a deadlock.
        std::lock_guard lock(g_linkOpenerLock);
        opener = g_linkOpener;
    }
    if (opener)
        opener(m_url);
    else
        OpenWithDesktop(m_url);
}

BOOL CUIHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(m_hand);
    // TRUE ends the handling of the message, so the default cursor does not replace the hand.
    return TRUE;
}

BEGIN_MESSAGE_MAP(CUIHyperLink, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()
