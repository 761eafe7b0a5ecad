// The first-paint program on our window layer: a frame on every monitor,
// each split into four views that paint through CPaintDC. Once every view
// has painted, it prints the monotonic clock ("painted <ns>") and ends;
// compare.py measures from its exec to that line. paint_qt.cpp is the same
// program in plain Qt widgets.
#include "platform/ui/dc.h"
#include "platform/ui/backend.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include "firstpaint_common.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

int g_unpainted = 0; // views that have not painted yet

class CView : public CWnd {
public:
    explicit CView(int number) : m_number(number) {}

protected:
    void OnPaint() {
        {
            CPaintDC dc(this);
            CRect client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, RGB(16, 16, 16));
            // A grey ramp stretched over the view, as an image is shown.
            BITMAPINFOHEADER header{};
            header.biSize = sizeof(header);
            header.biWidth = NFirstPaint::kRampWidth;
            header.biHeight = -NFirstPaint::kRampHeight;
            header.biPlanes = 1;
            header.biBitCount = 8;
            struct {
                BITMAPINFOHEADER header;
                RGBQUAD colours[256];
            } info{header, {}};
            for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            const std::vector<unsigned char> ramp = NFirstPaint::Ramp();
            dc.SetStretchBltMode(COLORONCOLOR);
            const NFirstPaint::SRect image = NFirstPaint::ImageRect(client.Width(), client.Height());
            dc.StretchDIBits(image.x, image.y, image.width, image.height, 0, 0, NFirstPaint::kRampWidth,
                             NFirstPaint::kRampHeight, ramp.data(), reinterpret_cast<const BITMAPINFO*>(&info),
                             DIB_RGB_COLORS, SRCCOPY);
            // A cross-hair and the view's caption.
            CPen pen(PS_SOLID, 1, RGB(255, 200, 0));
            dc.SelectObject(&pen);
            dc.MoveTo(client.Width() / 2, 0);
            dc.LineTo(client.Width() / 2, client.Height());
            dc.MoveTo(0, client.Height() / 2);
            dc.LineTo(client.Width(), client.Height() / 2);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(RGB(255, 255, 255));
            dc.TextOut(8, 8, NFirstPaint::Caption(m_number).c_str());
        }
        if (!m_painted) {
            m_painted = true;
            if (--g_unpainted == 0) {
                NFirstPaint::ReportPainted();
                CWinApp::PostQuitMessage(0);
            }
        }
    }
    DECLARE_MESSAGE_MAP()

private:
    int m_number;
    bool m_painted = false;
};

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

} // namespace

int main() {
    CWinApp app(L"Lumivue first paint");
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    std::vector<CFrameWnd*> frames; // frames delete themselves when their window goes
    std::vector<std::unique_ptr<CView>> views;
    int number = 0;
    for (const CRect& screen : NUi::GetBackend()->GetScreens()) {
        auto* frame = new CFrameWnd;
        const NFirstPaint::SRect place = NFirstPaint::FramePlace(screen.left, screen.top, screen.Width(), screen.Height());
        frame->Create(nullptr, L"Lumivue first paint", WS_OVERLAPPEDWINDOW,
                      CRect(place.x, place.y, place.x + place.width, place.y + place.height));
        CRect client;
        frame->GetClientRect(&client);
        for (int i = 0; i < 4; ++i) {
            const NFirstPaint::SRect cell = NFirstPaint::Quarter(client.Width(), client.Height(), i);
            auto view = std::make_unique<CView>(++number);
            view->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE,
                         CRect(cell.x, cell.y, cell.x + cell.width, cell.y + cell.height), frame, 100 + i);
            views.push_back(std::move(view));
            ++g_unpainted;
        }
        frame->ShowWindow(SW_SHOW);
        frames.push_back(frame);
    }
    const int code = app.Run();
    for (CFrameWnd* frame : frames) frame->DestroyWindow();
    NUi::RemoveQtBackend();
    return code;
}
