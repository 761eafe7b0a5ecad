// What the test containers of the thumbnail index control share: printing
// a line at once, the module's registration exports run as an installer
// runs them, and the control created by its ProgID, its events advised and
// placed in a parent window.
#pragma once

#include "controlhost.h"

#include "platform/classreg.h"
#include "platform/module.h"
#include "platform/ui/frame.h"
#include "platform/ui/olecontrol.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "thumbsheet/control/ids.h"

#include <cstdio>
#include <functional>
#include <string>

namespace NPIHost {

inline void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

inline std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Runs DllRegisterServer or DllUnregisterServer of the module; 0 when it succeeded.
inline int RunExport(const char* module, const char* name) {
    HINSTANCE library = NPlat::LoadLibrary(CString::FromUtf8(module));
    if (!library) return 3;
    const auto fn = reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(library, name));
    const HRESULT hr = fn ? fn() : E_FAIL;
    NPlat::FreeLibrary(library);
    Print(std::string(name) + " " + Hex(hr));
    return FAILED(hr) ? 1 : 0;
}

// "register MODULE" and "unregister MODULE" (which then tries the ProgID and
// the class and prints both answers); -1 for another mode.
inline int RunRegistration(const std::string& mode, const char* module) {
    if (mode == "register") return RunExport(module, "DllRegisterServer");
    if (mode != "unregister") return -1;
    const int code = RunExport(module, "DllUnregisterServer");
    CLSID clsid{};
    Print("progid " + Hex(CLSIDFromProgID(kThumbSheetProgId, &clsid)));
    IUnknown* object = nullptr;
    Print("create " + Hex(CoCreateInstance(kThumbSheetClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                           reinterpret_cast<void**>(&object))));
    return code;
}

// A control created by its ProgID, with an event sink, in place in a window.
class CEmbeddedControl {
public:
    CComPtr<IDispatch> control;

    // Creates, advises and activates it over the rectangle of the parent;
    // false (the failed creation printed) when any step fails.
    bool Create(HWND parent, const RECT& rect, std::function<void(const SEvent&)> answer) {
        CLSID clsid{};
        HRESULT hr = CLSIDFromProgID(kThumbSheetProgId, &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&control));
        if (FAILED(hr)) {
            Print("create " + Hex(hr));
            return false;
        }
        CComPtr<IConnectionPointContainer> container;
        control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        if (!container || FAILED(container->FindConnectionPoint(kThumbSheetEvents, &m_point))) return false;
        CComPtr<CSink> sink(new CSink);
        sink->answer = std::move(answer);
        if (FAILED(m_point->Advise(sink, &m_cookie))) return false;
        if (FAILED(control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_place)))) return false;
        return SUCCEEDED(m_place->InPlaceActivate(parent, &rect));
    }
    void Place(const RECT& rect) {
        if (m_place) m_place->SetObjectRects(&rect, &rect);
    }
    void Release() {
        if (m_point && m_cookie) m_point->Unadvise(m_cookie);
        m_point.Release();
        if (m_place) m_place->InPlaceDeactivate();
        m_place.Release();
        control.Release();
    }

private:
    CComPtr<IOleInPlaceObject> m_place;
    CComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// Runs a container window on the display until it is told to quit: made by
// make() once Qt runs, created with the title at the rectangle, its
// control embedded (Embed) and let go (Release) before it is destroyed. The
// loop's exit code; 2 without a display, 3 when embedding failed.
template <class TWnd, class TMake>
int RunContainer(const wchar_t* appName, const CString& title, const CRect& rect, TMake make) {
    CWinApp app(appName);
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    int code = 3;
    TWnd* window = make();
    window->Create(nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect);
    if (window->Embed()) {
        app.m_pMainWnd = window;
        window->SetFocus();
        code = app.Run();
    }
    window->Release();
    if (::IsWindow(window->m_hWnd)) window->DestroyWindow();
    CoFreeUnusedLibraries();
    NUi::RemoveQtBackend();
    return code;
}

} // namespace NPIHost
