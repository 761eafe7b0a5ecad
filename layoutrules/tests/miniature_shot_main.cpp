// A window that shows layout miniatures on a real display, for the
// miniature test: the top row draws no text (frames, squares, a hatched
// plug-in, an area too small for its squares), the bottom row the areas'
// information and a name label. Escape ends the program.
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "layoutrules/layout.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <cstdio>

namespace {

constexpr UINT VK_ESCAPE = 0x1B;
// Squares of 9 pixels on the 768 pixels high test screen.
constexpr unsigned long kRescale = 300;

const wchar_t* const kTwoViewports =
    L"[L LayoutName(\"A\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]";
const wchar_t* const kSquares =
    L"[L LayoutName(\"B\") SplitHor 2 "
    L"[S No(0) SplitVer 2 WindowProp(40,400,Linear) OrientationProp(\"A\\P\") HangCriteria(0x80060,IS,\"MR\") "
    L"TimeOrder(MostRecent) [V No(0) PinProp ZoomProp(Relative,1.000000) TimeOrder(MostRecent) V] "
    L"[V No(1) CineProp(On,10,Up) AnnotationProp(Full) V] S] "
    L"[S No(1) SplitNone ZoomProp(Absolute,2.000000) PlugIn(\"Fusion\") [V No(0) V] S] L]";
const wchar_t* const kCrowded =
    L"[L LayoutName(\"C\") SplitNone [S No(0) SplitNone WindowProp(AutoRange) ZoomProp(Relative,1.000000) "
    L"AnnotationProp(Basic) OrientationProp(\"L\") [V No(0) V] S] L]";

class CMiniatures : public CFrameWnd {
protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(40, 60, 90));
        dc.SetBkMode(TRANSPARENT);
        const CCtlMonitorConfig one{1, 1};
        ref_ptr<CVLayout> two(new CVLayout(kTwoViewports, one));
        ref_ptr<CVLayout> squares(new CVLayout(kSquares, CCtlMonitorConfig{2, 1}));
        ref_ptr<CVLayout> crowded(new CVLayout(kCrowded, one));
        // Without text.
        two->Draw(&dc, CRect(10, 10, 170, 130), INDICATORS_NONE, kRescale, false);
        squares->Draw(&dc, CRect(180, 10, 340, 170), INDICATORS_SQUARES, kRescale, false);
        crowded->Draw(&dc, CRect(350, 10, 400, 40), INDICATORS_SQUARES, kRescale, false);
        // With text.
        squares->Draw(&dc, CRect(10, 190, 330, 350), INDICATORS_AREA_INFO, kRescale, false);
        two->Draw(&dc, CRect(350, 190, 510, 310), INDICATORS_NONE, kRescale, true);
        if (!m_told) {
            std::printf("painted\n");
            std::fflush(stdout);
            m_told = true;
        }
    }

    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_ESCAPE) CWinApp::PostQuitMessage(0);
    }
    DECLARE_MESSAGE_MAP()

private:
    bool m_told = false;
};

BEGIN_MESSAGE_MAP(CMiniatures, CFrameWnd)
ON_WM_PAINT()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

} // namespace

int main() {
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CWinApp app(L"Lumivue layout miniatures");
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    // The areas' information begins with their headings in the user's language.
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    auto* window = new CMiniatures;
    window->Create(nullptr, L"Layout miniatures", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 520, 360));
    app.m_pMainWnd = window;
    window->SetFocus();
    const int code = app.Run();
    if (::IsWindow(window->m_hWnd)) window->DestroyWindow();
    NUi::RemoveQtBackend();
    return code;
}
