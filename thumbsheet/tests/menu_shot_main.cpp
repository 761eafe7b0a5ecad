// A window that opens a display-mode menu of the thumbnail index on a
// right click, translated from the test TMX file, for the menu test on a
// real display. Arguments: the TMX file, the language and the menu (203 or
// 204). Escape ends the program.
#include "probeapp.h"

#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"
#include "platform/ui/winapp.h"
#include "thumbsheet/localisation.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT VK_ESCAPE = 0x1B;

class CMenuProbe : public CFrameWnd {
public:
    UINT m_menu = IDR_PI_SERIESMENU;
    // As in the control's own window, items no handler takes stay enabled.
    CMenuProbe() { m_bAutoMenuEnable = FALSE; }

protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(40, 60, 90));
    }
    void OnRButtonUp(UINT, CPoint point) {
        CMenu menu;
        if (!NPILocale::LoadMenu(m_menu, &menu) || !menu.GetSubMenu(0)) {
            std::printf("no menu\n");
            return;
        }
        ClientToScreen(&point);
        const UINT chosen = menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, point.x, point.y, this);
        std::printf("chosen %u\n", chosen);
        std::fflush(stdout);
    }
    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_ESCAPE) CWinApp::PostQuitMessage(0);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuProbe, CFrameWnd)
ON_WM_PAINT()
ON_WM_RBUTTONUP()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    return RunProbe(L"Lumivue thumbnail menus", argv[1], CString::FromUtf8(argv[2]), [&] {
        auto* window = new CMenuProbe;
        window->m_menu = static_cast<UINT>(std::atoi(argv[3]));
        window->Create(nullptr, L"Thumbnail menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
        return window;
    });
}
