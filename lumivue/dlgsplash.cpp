#include "lumivue/dlgsplash.h"

#include "lumivue/lumivueres.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include <algorithm>

CDlgSplash::~CDlgSplash() {
    if (GetSafeHwnd()) DestroyWindow();
}

void CDlgSplash::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SPLASH_TEXT, m_textCtrl);
    DDX_Control(dx, IDC_SPLASH_BITMAP, m_bitmapCtrl);
    DDX_Text(dx, IDC_SPLASH_TEXT, m_text);
}

bool CDlgSplash::Show(UINT bitmapId) {
    if (!Create(IDD_SPLASH, nullptr)) return false;
    m_bitmapCtrl.LoadBitmapW(bitmapId);

    // A picture larger than its place widens and heightens the window; the
    // text line moves below it and widens with it.
    const CRect place = NUIWndUtils::GetCoords(&m_bitmapCtrl);
    const CSize picture = m_bitmapCtrl.GetSizeBitmap();
    const int dx = std::max(0, static_cast<int>(picture.cx) - place.Width());
    const int dy = std::max(0, static_cast<int>(picture.cy) - place.Height());
    m_bitmapCtrl.MoveWindow(place.left, place.top, place.Width() + dx, place.Height() + dy);
    const CRect line = NUIWndUtils::GetCoords(&m_textCtrl);
    m_textCtrl.MoveWindow(line.left, line.top + dy, line.Width() + dx, line.Height());
    CRect window;
    GetWindowRect(&window);
    const int width = window.Width() + dx;
    const int height = window.Height() + dy;

    SetWindowText(m_text);

    // In the middle of the work area of the monitor that holds the middle
    // of the program's start-up position.
    const CCtlMonitorSystem* monitors = CCtlMonitorSystem::Instance();
    const CRect start = monitors->GetStartUpPosition();
    const CPoint centre((start.left + start.right) / 2, (start.top + start.bottom) / 2);
    const CRect work = monitors->GetMonitorWorkArea(centre);
    MoveWindow(work.left + (work.Width() - width) / 2, work.top + (work.Height() - height) / 2, width, height);

    ShowWindow(SW_SHOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return true;
}

void CDlgSplash::SetText(const CString& text) {
    m_text = text;
    if (!GetSafeHwnd()) return;
    SetWindowText(m_text);
    UpdateData(FALSE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
