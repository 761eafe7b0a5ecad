// The frame of the thumbnail index's probe programs on a real display: Qt
// started, the test TMX file loaded in a language, and one window shown
// until the program is told to quit.
#pragma once

#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "thumbsheet/localisation.h"

#include <cstdio>
#include <functional>

// The exit code: the loop's, 2 without a display, 3 when the file did not
// load or show made no window (null).
inline int RunProbe(const wchar_t* name, const char* tmx, const CString& locale,
                    const std::function<CFrameWnd*()>& show) {
    CWinApp app(name);
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    NPILocale::AttachControl();
    int code = 3;
    if (!NPILocale::LoadLocaleDb(CString::FromUtf8(tmx))) {
        std::fprintf(stderr, "the translation file did not load\n");
    } else {
        NPILocale::SetLocaleId(locale);
        if (CFrameWnd* window = show()) {
            app.m_pMainWnd = window;
            window->SetFocus();
            code = app.Run();
            if (::IsWindow(window->m_hWnd)) window->DestroyWindow();
        }
    }
    NPILocale::DetachControl();
    NUi::RemoveQtBackend();
    return code;
}
