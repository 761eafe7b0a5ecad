// A window that paints itself through CDC on a real display, for the
// painting test. Keys drive it: P invalidates a 10 x 10 square and paints
// it at once, C draws through a client context, X draws a rubber band
// with exclusive-or, Escape ends the program. Each step prints a line once
// it is done, for the script to grab the window then.
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <cstdio>
#include <vector>

namespace {

constexpr UINT VK_ESCAPE = 0x1B;

class CProbe : public CFrameWnd {
public:
    int m_paints = 0;
    bool m_repainted = false; // later paints fill with one colour

protected:
    void OnPaint() {
        CPaintDC dc(this);
        ++m_paints;
        const RECT& r = dc.m_ps.rcPaint;
        std::printf("paint %d: %d %d %d %d\n", m_paints, static_cast<int>(r.left), static_cast<int>(r.top),
                    static_cast<int>(r.right), static_cast<int>(r.bottom));
        std::fflush(stdout);
        CRect client;
        GetClientRect(&client);
        if (m_repainted) {
            // The whole client area, of which only the invalid part may change.
            dc.FillSolidRect(&client, RGB(0, 160, 0));
            return;
        }
        // A grey ramp of 16 levels stretched over the window, rows top first.
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(header);
        header.biWidth = 16;
        header.biHeight = -2;
        header.biPlanes = 1;
        header.biBitCount = 8;
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{header, {}};
        for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        std::vector<BYTE> bits(32);
        for (int x = 0; x < 16; ++x)
            bits[x] = static_cast<BYTE>(x * 17), bits[16 + x] = static_cast<BYTE>(255 - x * 17);
        dc.SetStretchBltMode(COLORONCOLOR);
        dc.StretchDIBits(0, 0, client.Width(), client.Height(), 0, 0, 16, 2, bits.data(),
                         reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
        // A filled triangle and an open zigzag.
        CBrush brush(RGB(200, 30, 30));
        CPen outline(PS_SOLID, 1, RGB(20, 20, 120));
        dc.SelectObject(&brush);
        dc.SelectObject(&outline);
        const POINT triangle[] = {{30, 180}, {120, 60}, {170, 190}};
        dc.Polygon(triangle, 3);
        CPen zig(PS_SOLID, 2, RGB(0, 90, 220));
        dc.SelectObject(&zig);
        const POINT zigzag[] = {{190, 40}, {220, 90}, {250, 40}, {280, 90}, {300, 60}};
        dc.Polyline(zigzag, 5);
    }

    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == 'P') {
            m_repainted = true;
            const CRect square(40, 30, 50, 40);
            InvalidateRect(&square, FALSE);
            UpdateWindow();
            std::printf("step P\n");
        } else if (key == 'C') {
            CClientDC dc(this);
            dc.FillSolidRect(100, 100, 20, 10, RGB(255, 0, 255));
            std::printf("step C\n");
        } else if (key == 'X') {
            CClientDC dc(this);
            CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
            dc.SelectObject(&pen);
            dc.SelectNullBrush();
            dc.SetROP2(R2_XORPEN);
            dc.Rectangle(60, 50, 200, 150);
            std::printf("step X\n");
        } else if (key == VK_ESCAPE) {
            CWinApp::PostQuitMessage(0);
        }
        std::fflush(stdout);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbe, CFrameWnd)
ON_WM_PAINT()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

} // namespace

int main() {
    CWinApp app(L"Lumivue paint probe");
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    auto* probe = new CProbe;
    probe->Create(nullptr, L"Paint probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 340, 260));
    app.m_pMainWnd = probe;
    probe->SetFocus();
    const int code = app.Run();
    if (::IsWindow(probe->m_hWnd)) probe->DestroyWindow();
    NUi::RemoveQtBackend();
    return code;
}
