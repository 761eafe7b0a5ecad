// Windows of the controls library on a real display, for the screenshot
// tests: the test grabs the window named by the mode's title and presses
// Escape, which ends the program with 0.
// Modes: wait (a wait dialog playing a bundle's animation), tabs (owner-
// drawn tabs), splitter (its bar dragged with xdotool to the right limit
// and then to the left one), directions400 and directions200 (a text
// wrapped at 400 and at 200 pixels).
#include "widgetry/onscreendirections.h"
#include "widgetry/splitterex.h"
#include "widgetry/tabctrlex.h"
#include "widgetry/waitdlg.h"

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/winappbase.h"
#include "platform/ui/dc.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr UINT kAnimation = 61000;
constexpr UINT kTabsTemplate = 4901;

class CTabsDialog : public CDialog {
public:
    CTabsDialog() : CDialog(kTabsTemplate, nullptr) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(10, 10, 390, 230), this, 100);
        const wchar_t* names[] = {L"Images", L"Series", L"Report"};
        for (int i = 0; i < 3; ++i) {
            m_pages[i].CWnd::Create(WC_STATIC, names[i], WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, 200 + i);
            m_tabs.InsertAt(names[i], &m_pages[i], -1, false, i == 1);
        }
        return TRUE;
    }

private:
    COwnerDrawTab m_tabs;
    CUIControl<CStatic> m_pages[3];
};

constexpr UINT kSplitterTemplate = 4902;

// A pane with a minimum width, painted in one colour.
class CPane : public CUIControl<CWnd> {
public:
    CPane(COLORREF colour, int minimum) : m_colour(colour), m_minimum(minimum) {}

protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, m_colour);
    }
    void OnGetMinMaxInfo(MINMAXINFO* info) { info->ptMinTrackSize.x = m_minimum; }
    COLORREF m_colour;
    int m_minimum;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPane, CWnd)
ON_WM_PAINT()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

class CSplitterDialog : public CDialog {
public:
    CSplitterDialog() : CDialog(kSplitterTemplate, nullptr) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_splitter.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 210), this, false, 50,
                          CUISplitterEx::SIZE_PROPORTIONAL);
        m_left.CWnd::Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &m_splitter, 1);
        m_right.CWnd::Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &m_splitter, 2);
        m_splitter.SetChildren(&m_left, &m_right, false);
        SetTimer(1, 50);
        return TRUE;
    }

protected:
    // The user's drag, once the window is on the screen: to the right limit, then to the left one.
    void OnTimer(UINT_PTR) {
        // Only once the display shows the window: input before that is lost.
        if (std::system("xdotool search --onlyvisible --name '^Splitter$' >/dev/null 2>&1") != 0) return;
        KillTimer(1);
        CRect bar = m_splitter.GetBarRect();
        m_splitter.ClientToScreen(&bar);
        const CPoint at = bar.CenterPoint();
        const std::string y = std::to_string(at.y);
        const std::string drag = "xdotool mousemove " + std::to_string(at.x) + " " + y + " mousedown 1 mousemove " +
                                 std::to_string(at.x + 60) + " " + y + " mousemove " + std::to_string(at.x + 400) +
                                 " " + y + " mousemove " + std::to_string(std::max(1, at.x - 100)) + " " + y + " mousemove " +
                                 std::to_string(std::max(1, at.x - 400)) + " " + y + " mouseup 1";
        if (std::system(drag.c_str()) != 0) std::printf("xdotool failed\n");
    }
    CUISplitterEx m_splitter;
    CPane m_left{RGB(70, 110, 190), 80};
    CPane m_right{RGB(200, 180, 90), 120};
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSplitterDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CGWinAppBase app(L"Lumivue controls");
    if (!NUi::InstallQtBackend(&app)) return 2;
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(LV_SHOT_BUNDLE), &error);
    auto english = NUi::CResourceBundle::Load(CString::FromUtf8(LV_WIDGETRY_EN), &error);
    if (!bundle || !english) {
        std::printf("%s\n", error.ToUtf8().c_str());
        return 2;
    }
    NUi::AddResourceBundle(english);
    NUi::AddResourceBundle(bundle);
    int code = -1;
    if (mode == "wait") {
        CGCmdState state(7, COstrelTick(90000), CString(L"Sending images"), kAnimation);
        state.SetItem(L"CT 1.2.840.113619 - 120 of 240 images");
        state.SetProgress(3.5, COstrelTick(90000));
        CLocalDlgWait dialog(nullptr, &state);
        code = static_cast<int>(dialog.DoModal());
    } else if (mode == "tabs") {
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.rect = CRect(0, 0, 270, 160);
        t.caption = L"Owner-drawn tabs";
        t.items = {{WC_BUTTON, IDCANCEL, L"Close", BS_PUSHBUTTON | WS_VISIBLE, 0, CRect(210, 140, 260, 154)}};
        NUi::RegisterDialogTemplate(kTabsTemplate, t);
        CTabsDialog dialog;
        code = static_cast<int>(dialog.DoModal());
    } else if (mode == "splitter") {
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.rect = CRect(0, 0, 240, 140);
        t.caption = L"Splitter";
        NUi::RegisterDialogTemplate(kSplitterTemplate, t);
        CSplitterDialog dialog;
        code = static_cast<int>(dialog.DoModal());
    } else if (mode == "directions400" || mode == "directions200") {
        auto directions = CDlgOnscreenDirections::CreateInstance(nullptr, true);
        if (!directions) return 2;
        directions->SetTextWidth(mode == "directions400" ? 400 : 200);
        directions->ShowDirections(
            CString(L"Directions"),
            CString(L"Click the first point of the distance on the image, then the second one. Press Escape to "
                    L"stop measuring without keeping the line."));
        // Escape hides the window (the dialog's Cancel).
        while (directions->IsWindowVisible()) app.PumpMessage(nullptr);
        code = IDCANCEL;
    }
    NUi::RemoveResourceBundle(bundle.get());
    NUi::RemoveResourceBundle(english.get());
    NUi::RemoveQtBackend();
    std::printf("answer %d\n", code);
    return code == IDCANCEL ? 0 : 1;
}
