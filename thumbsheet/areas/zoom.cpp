/*
 * Shows one cell's picture enlarged in a popup window. The first paint without a picture asks the
 * host for one, and SetZoomPicture later takes the answer and repaints.
 */
#include "thumbsheet/areas/zoom.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/draw.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/records.h"

namespace {
constexpr DWORD kExDlgModalFrame = 0x00000001;
constexpr int kZoomRequest = 1;
} // namespace

BEGIN_MESSAGE_MAP(CPIZoomWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CPIZoomWnd::CPIZoomWnd(IPIHost* host) : m_pHost(host) {}

CPIZoomWnd::~CPIZoomWnd() {
    // The window goes while this object is still whole, before the base destructor runs.
    if (m_hWnd) DestroyWindow();
}

BOOL CPIZoomWnd::CreateZoom(CWnd* owner, const RECT& rect) {
    // Created without WS_VISIBLE, so the window stays hidden until it is shown.
    return CreateEx(kExDlgModalFrame, WC_WND, L"", WS_POPUP, rect, owner, 0);
}

void CPIZoomWnd::SetArea(CPIAreaFrame* cell) {
    m_pCell = cell;
    m_bytes.reset();
    m_picture.reset();
    // Lets the next paint ask for the new cell's picture.
    m_bRequested = false;
    if (m_hWnd) Invalidate(TRUE);
}

void CPIZoomWnd::ForgetArea(const CPIArea* area) {
    // The tree is rebuilt under an open window: it shows nothing rather
    // than a cell that is gone.
    if (area && area == m_pCell) SetArea(nullptr);
}

bool CPIZoomWnd::SetZoomPicture(const CString& imageUid, int frame, std::unique_ptr<std::vector<BYTE>> bytes) {
    const CPIFrameRec* shown = m_pCell ? m_pCell->GetFrame() : nullptr;
    // An answer may come after the cell has changed; one for another image or frame is refused.
    if (!shown || shown->GetNumber() != frame || shown->GetImage()->GetUid() != imageUid) return false;
    std::unique_ptr<CBitmap> picture = PIReadPicture(bytes.get());
    // Bytes that cannot be read leave the current state alone, so the request is not repeated.
    if (!picture) return false;
    m_bytes = std::move(bytes);
    m_picture = std::move(picture);
    m_bRequested = false;
    if (m_hWnd) Invalidate(FALSE);
    return true;
}

void CPIZoomWnd::Draw(CDC* dc, const CRect& client) {
    if (!m_pCell) return;
    dc->FillSolidRect(&client, RGB(0, 0, 0));
    if (m_picture) {
        NPIDraw::DrawFitted(dc, m_picture.get(), client.left, client.top, client.Width(), client.Height());
        return;
    }
    const CPIFrameRec* frame = m_pCell->GetFrame();
    if (m_bRequested || !frame || !m_pHost) return;
    const CPIImageRec* image = frame->GetImage();
    const CPISeriesRec* series = image->GetSeries();
    // Set before the call: a host that answers within it clears the flag again, and setting it
    // afterwards would undo that.
    m_bRequested = true;
    m_pHost->FireRequestThumbnail(series->GetStudy()->GetUid() + L";" + series->GetUid() + L";" + image->GetUid(),
                                  frame->GetNumber(), client.Width(), client.Height(), kZoomRequest);
}

void CPIZoomWnd::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // Drawn off screen whole, then shown at once.
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    // A new memory DC holds only a one pixel monochrome bitmap, so it needs one of the client's
    // size.
    bitmap.CreateBitmap(client.Width(), client.Height(), 1, 32, nullptr);
    CBitmap* old = memory.SelectObject(&bitmap);
    Draw(&memory, client);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the DC and must not be selected then.
    memory.SelectObject(old);
}
