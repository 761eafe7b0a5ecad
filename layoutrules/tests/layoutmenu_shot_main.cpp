// The layout menu on a real display, for the layout-menu test: a window
// that opens the menu of seven automated and three default layouts at
// (20, 20) of the screen, says "tracking" when it does and "chosen <id>"
// once the user chose, and ends.
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "layoutrules/editor/layoutmenu.h"
#include "layoutrules/layout.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "widgetry/monitorsystem.h"

#include <cstdio>

namespace {

const wchar_t* const kDefinitions[] = {
    L"[L LayoutName(\"One\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]",
    L"[L LayoutName(\"Two\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]",
    L"[L LayoutName(\"Stack\") SplitHor 2 [S No(0) SplitNone [V No(0) V] S] [S No(1) SplitNone [V No(0) V] S] L]",
    (L"[L LayoutName(\"Props\") SplitNone [S No(0) SplitVer 2 WindowProp(40,400,Linear) ZoomProp(Relative,1.000000) "
     L"[V No(0) V] [V No(1) AnnotationProp(Full) V] S] L]"),
};

class CMenuWindow : public CFrameWnd {
public:
    // The layouts' commands are the viewing area's: here no handler grays them.
    CMenuWindow() { m_bAutoMenuEnable = FALSE; }

protected:
    void OnTimer(UINT_PTR) {
        KillTimer(1);
        CCtlMonitorGroup group(nullptr);
        RGR<CVLayout> automated;
        RGR<CVLayout> defaults;
        for (int i = 0; i < 7; ++i) automated.Add(new CVLayout(kDefinitions[i % 4], CCtlMonitorConfig{1, 1}));
        for (int i = 0; i < 3; ++i) defaults.Add(new CVLayout(kDefinitions[3 - i], CCtlMonitorConfig{1, 1}));
        CUILayoutMenu menu;
        if (!menu.Create(group, automated, defaults)) {
            std::printf("no menu\n");
            CWinApp::PostQuitMessage(1);
            return;
        }
        std::printf("tracking\n");
        std::fflush(stdout);
        const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, this));
        std::printf("chosen %u\n", chosen);
        std::fflush(stdout);
        CWinApp::PostQuitMessage(0);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuWindow, CFrameWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

} // namespace

int main() {
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CWinApp app(L"Lumivue layout menu");
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    auto* window = new CMenuWindow;
    window->Create(nullptr, L"Layout menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 400));
    app.m_pMainWnd = window;
    window->SetTimer(1, 300, nullptr);
    const int code = app.Run();
    if (::IsWindow(window->m_hWnd)) window->DestroyWindow();
    NUi::RemoveQtBackend();
    return code;
}
