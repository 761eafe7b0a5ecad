// Windows of the controls library on a real display, for the screenshot
// tests: the test grabs the window named by the mode's title and presses
// Escape, which ends the program with 0.
// Modes: wait (a wait dialog playing a bundle's animation), tabs (owner-
// drawn tabs), directions400 and directions200 (a text wrapped at 400 and
// at 200 pixels).
#include "widgetry/onscreendirections.h"
#include "widgetry/tabctrlex.h"
#include "widgetry/waitdlg.h"

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/winappbase.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"

#include <cstdio>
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
