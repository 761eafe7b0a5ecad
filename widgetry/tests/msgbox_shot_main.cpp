// A warning question (Yes, No) shown on a real display, for the screenshot
// test: the test grabs the box and presses Escape, which must end it with
// IDCANCEL (exit code 0).
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "widgetry/messageboxes.h"

#include <cstdio>

int main() {
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CWinApp app(L"Lumivue message box");
    if (!NUi::InstallQtBackend(&app)) return 2;
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    const int code = NUIWndUtils::MessageBoxW(
        CString(L"The study is still being received. Send the images that have arrived so far?"),
        CString(L"Study transfer"), 0x34, nullptr, false);
    NUi::RemoveQtBackend();
    std::printf("answer %d\n", code);
    return code == IDCANCEL ? 0 : 1;
}
