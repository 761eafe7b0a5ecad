// A container of the thumbnail index control for the drag-and-drop test on
// two monitors: it knows the control only by its ProgID, as a viewing area
// does.
//   register MODULE / unregister MODULE: runs the module's export.
//   show TMX NAME LEFT TOP allow|refuse: a window at LEFT, TOP whose
//     control (over the whole client area, drags and drops on) shows one
//     study of one series of four single-frame images "<NAME>.0" to
//     "<NAME>.3". It answers CheckDrop through AllowDrop as told and prints,
//     each on a line: "cell I LEFT TOP RIGHT BOTTOM" (screen coordinates)
//     once the control paints, "checkdrop IMAGES SERIES" and "dodrop IMAGES
//     SERIES AFTER" ("-" for an empty AFTER) for the events, and "zoom LEFT
//     TOP RIGHT BOTTOM" for the zoom window's place once it asks for its
//     picture (Shift and the right button open it). Escape ends it.
#include "container.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using NPIHost::Call;
using NPIHost::Long;
using NPIHost::Print;

constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT WM_PRINT_CELLS = WM_APP + 1;
constexpr UINT WM_PRINT_ZOOM = WM_APP + 2;
constexpr LONG kZoomRequest = 1;

std::string RectLine(const char* what, const CRect& r) {
    return std::string(what) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
           std::to_string(r.right) + " " + std::to_string(r.bottom);
}

class CDropHost : public CFrameWnd {
public:
    CDropHost(std::string tmx, CString name, bool allow)
        : m_tmx(std::move(tmx)), m_name(std::move(name)), m_bAllow(allow) {}
    bool Embed();
    void Release() {
        m_control = nullptr;
        m_embedded.Release();
    }

protected:
    void OnSize(UINT type, int cx, int cy) {
        CFrameWnd::OnSize(type, cx, cy);
        m_embedded.Place(CRect(0, 0, cx, cy));
    }
    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_ESCAPE) CWinApp::PostQuitMessage(0);
    }
    LRESULT OnPrintCells(WPARAM, LPARAM);
    LRESULT OnPrintZoom(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Answer(const NPIHost::SEvent& e);

    std::string m_tmx;
    CString m_name;
    bool m_bAllow;
    bool m_bCellsPrinted = false;
    NPIHost::CEmbeddedControl m_embedded;
    IDispatch* m_control = nullptr;
};

BEGIN_MESSAGE_MAP(CDropHost, CFrameWnd)
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_PRINT_CELLS, OnPrintCells)
ON_MESSAGE(WM_PRINT_ZOOM, OnPrintZoom)
END_MESSAGE_MAP()

void CDropHost::Answer(const NPIHost::SEvent& e) {
    switch (e.id) {
    case kEventRequestThumbnail:
        // The control asks while it paints: its cells are on screen, and
        // the zoom window is where it opened. Printed after the paint.
        if (std::stoi(e.args[4]) == kZoomRequest)
            PostMessage(WM_PRINT_ZOOM);
        else if (!m_bCellsPrinted)
            PostMessage(WM_PRINT_CELLS);
        break;
    case kEventCheckDrop:
        Print("checkdrop " + e.args[0] + " " + e.args[1]);
        if (m_bAllow) Call(m_control, kDispAllowDrop, {NPIHost::Bool(true)}, DISPATCH_PROPERTYPUT);
        break;
    case kEventDoDrop:
        Print("dodrop " + e.args[0] + " " + e.args[1] + " " + (e.args[2].empty() ? "-" : e.args[2]));
        break;
    default: break;
    }
}

LRESULT CDropHost::OnPrintCells(WPARAM, LPARAM) {
    if (m_bCellsPrinted || !m_control) return 0;
    m_bCellsPrinted = true;
    for (int i = 0; i < 4; ++i) {
        const CString uid = m_name + L"." + CString::FromUtf8(std::to_string(i));
        const std::string text =
            NPIHost::Show(Call(m_control, kDispGetAreaRect, {CComVariant(uid.GetString()), Long(9)}));
        int l = 0, t = 0, r = 0, b = 0;
        if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4) {
            Print("no cell for " + uid.ToUtf8() + ": " + text);
            continue;
        }
        CRect cell(l, t, r, b);
        // The control lies at the client area's origin.
        ClientToScreen(&cell);
        Print(RectLine(("cell " + std::to_string(i)).c_str(), cell));
    }
    return 0;
}

LRESULT CDropHost::OnPrintZoom(WPARAM, LPARAM) {
    // The zoom window: the visible pop-up that this window owns (an owner
    // is always a top-level window, never the control).
    for (CWnd* top = GetWindow(GW_HWNDFIRST); top; top = top->GetWindow(GW_HWNDNEXT)) {
        if (top->GetWindow(GW_OWNER) != this || !top->IsWindowVisible()) continue;
        CRect r;
        top->GetWindowRect(&r);
        Print(RectLine("zoom", r));
        return 0;
    }
    Print("no zoom window");
    return 0;
}

bool CDropHost::Embed() {
    CRect client;
    GetClientRect(&client);
    if (!m_embedded.Create(m_hWnd, client, [this](const NPIHost::SEvent& e) { Answer(e); })) return false;
    m_control = m_embedded.control;
    auto text = [](const CString& t) { return CComVariant(t.GetString()); };
    Call(m_control, kDispSetLocaleId, {text(L"de-de")});
    if (NPIHost::Show(Call(m_control, kDispLoadLocaleDb, {text(CString::FromUtf8(m_tmx))})) != "true")
        Print("the translation file did not load");
    // Options 100 and 101: drags and drops, and selecting by click.
    Call(m_control, kDispSetOption, {Long(100), Long(1)});
    Call(m_control, kDispSetOption, {Long(101), Long(1)});
    Call(m_control, kDispAddStudy, {text(L"st-" + m_name), text(L"Study " + m_name)});
    Call(m_control, kDispAddSeries, {text(L"st-" + m_name), text(L"s-" + m_name), text(L"Series " + m_name)});
    CString uids;
    for (int i = 0; i < 4; ++i) uids += (i ? L"\\" : L"") + m_name + L"." + CString::FromUtf8(std::to_string(i));
    Call(m_control, kDispAddImages, {text(L"s-" + m_name), text(uids), Long(1), text(L""), text(L"")});
    Call(m_control, kDispUpdate);
    return true;
}

int Show(const char* tmx, const CString& name, int left, int top, bool allow) {
    return NPIHost::RunContainer<CDropHost>(L"Lumivue thumbnail drops", L"Drops " + name,
                                            CRect(left, top, left + 300, top + 420),
                                            [&] { return new CDropHost(tmx, name, allow); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    if (const int code = NPIHost::RunRegistration(mode, argv[2]); code >= 0) return code;
    if (mode == "show" && argc == 7)
        return Show(argv[2], CString::FromUtf8(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::string(argv[6]) == "allow");
    return 2;
}
