// A frame holding a thumbnail index (its root area over the whole client
// area) for the drag-and-drop test on two monitors. It shows one study of
// one series of four single-frame images "<NAME>.0" to "<NAME>.3", takes
// drags out of its cells and drops into them, and prints, each on a line:
// "cell I LEFT TOP RIGHT BOTTOM" (screen coordinates) once shown,
// "checkdrop IMAGES SERIES" and "dodrop IMAGES SERIES AFTER" ("-" for an
// empty AFTER) for the events, "zoom LEFT TOP RIGHT BOTTOM" for the zoom
// window's place when Shift and the right button open it. Escape ends it.
// Arguments: the TMX file, NAME, the window's left and top, and "allow" or
// "refuse" for the answer to CheckDrop.
#include "areafake.h"
#include "probeapp.h"

#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "thumbsheet/areas/drop.h"
#include "thumbsheet/areas/pictorial.h"
#include "thumbsheet/areas/zoom.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The host of the root area: the test host, with the zoom window, the
// selection and drags made real, and the drop events printed.
class CProbeHost : public CFakeHost {
public:
    CPIPictorial* root = nullptr;
    bool allow = false;

    bool IsZoomOpen() const override { return root->GetZoom() != nullptr; }
    void OpenZoom(CPIArea*, int x, int y) override {
        root->StartZoom(x, y);
        if (!root->GetZoom() || !root->GetZoom()->GetSafeHwnd()) return;
        CRect r;
        root->GetZoom()->GetWindowRect(&r);
        std::printf("zoom %d %d %d %d\n", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                    static_cast<int>(r.bottom));
        std::fflush(stdout);
    }
    void MoveZoom(int x, int y) override { root->MoveZoom(x, y); }
    void CloseZoom() override { root->EndZoom(); }
    void SelectNoImage() override { root->SetAllSelected(false); }
    CString GetSelectedImagesText() override { return root->GetSelectedImages(); }
    void InvalidateAll() override {
        if (window && window->GetSafeHwnd()) window->Invalidate(FALSE);
    }
    void UpdateWindow() override {
        if (window && window->GetSafeHwnd()) window->UpdateWindow();
    }
    void Relayout() override { root->Relayout(); }
    int GetStudyCount() const override { return root->GetStudyCount(); }
    void StartDrag(const std::string& payload) override {
        NPIDrag::DragOut(window, payload);
        dragged = true;
    }
    bool FireCheckDrop(const CString& images, const CString& series) override {
        std::printf("checkdrop %s %s\n", images.ToUtf8().c_str(), series.ToUtf8().c_str());
        std::fflush(stdout);
        return allow;
    }
    void FireDoDrop(const CString& images, const CString& series, const CString& after) override {
        std::printf("dodrop %s %s %s\n", images.ToUtf8().c_str(), series.ToUtf8().c_str(),
                    after.IsEmpty() ? "-" : after.ToUtf8().c_str());
        std::fflush(stdout);
    }
    void FireRequestThumbnail(const CString&, int, int, int, int) override {}

    bool dragged = false; // a drag out ended the press
};

class CDropProbe : public CFrameWnd {
public:
    CDropProbe(const CString& name, bool allow) : m_name(name) {
        m_host.root = &m_root;
        m_host.allow = allow;
        m_host.window = this;
        m_host.options.m_bDragDrop = true;
        m_host.options.m_bSelection = true;
        m_root.AddStudy(L"st-" + name, L"Study " + name);
        m_root.AddSeries(L"st-" + name, L"s-" + name, L"Series " + name);
        CString uids;
        for (int i = 0; i < 4; ++i) uids += (i ? L"\\" : L"") + name + L"." + CString::FromUtf8(std::to_string(i));
        m_root.AddImages(L"s-" + name, uids, 1, L"", L"");
        m_root.Rebuild();
    }
    ~CDropProbe() override { m_root.EndZoom(); }

protected:
    int OnCreate(CREATESTRUCT* cs) {
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        m_target.Register(this);
        return 0;
    }
    void OnDestroy() {
        m_target.Revoke();
        m_root.EndZoom();
        CFrameWnd::OnDestroy();
    }
    void OnSize(UINT type, int cx, int cy) {
        CFrameWnd::OnSize(type, cx, cy);
        if (cx > 0 && cy > 0) m_root.Resize(cx, cy);
    }
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(40, 60, 90));
        m_root.PaintTree(&dc, dc.m_ps.rcPaint);
        if (!m_bShown) PrintCells();
    }
    void OnLButtonDown(UINT flags, CPoint p) { Press(flags, p, &CPIArea::OnLButtonDown); }
    void OnRButtonDown(UINT flags, CPoint p) { Press(flags, p, &CPIArea::OnRButtonDown); }
    void OnLButtonUp(UINT flags, CPoint p) { Release(flags, p, &CPIArea::OnLButtonUp); }
    void OnRButtonUp(UINT flags, CPoint p) { Release(flags, p, &CPIArea::OnRButtonUp); }
    void OnMouseMove(UINT flags, CPoint p) {
        // A drag out runs inside: the press ends with it.
        if (CPIArea* area = m_pressed) area->OnMouseMove(flags & 0xF, p.x, p.y);
        if (m_host.dragged) {
            m_host.dragged = false;
            m_pressed = nullptr;
        }
    }
    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_ESCAPE) CWinApp::PostQuitMessage(0);
    }
    DECLARE_MESSAGE_MAP()

private:
    using Handler = void (CPIArea::*)(UINT, int, int);
    void Press(UINT flags, CPoint p, Handler handler) {
        m_pressed = m_root.HitTest(p.x, p.y);
        if (!m_pressed) return;
        SetCapture();
        (m_pressed->*handler)(flags & 0xF, p.x, p.y);
    }
    void Release(UINT flags, CPoint p, Handler handler) {
        CPIArea* area = m_pressed;
        m_pressed = nullptr;
        if (GetCapture() == this) ReleaseCapture();
        if (area) (area->*handler)(flags & 0xF, p.x, p.y);
    }
    void PrintCells() {
        m_bShown = true;
        std::vector<CPIArea*> cells;
        Cells(&m_root, &cells);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            CRect r = cells[i]->GetScrolledRect();
            ClientToScreen(&r);
            std::printf("cell %d %d %d %d %d\n", static_cast<int>(i), static_cast<int>(r.left),
                        static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom));
        }
        std::fflush(stdout);
    }
    static void Cells(CPIArea* area, std::vector<CPIArea*>* out) {
        if (area->GetType() == kAreaFrame) out->push_back(area);
        for (const auto& child : area->GetChildren()) Cells(child.get(), out);
    }

    CString m_name;
    CProbeHost m_host;
    CPIPictorial m_root{&m_host};
    CPIDropTarget m_target{&m_root};
    CPIArea* m_pressed = nullptr;
    bool m_bShown = false;
};

BEGIN_MESSAGE_MAP(CDropProbe, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const CString name = CString::FromUtf8(argv[2]);
    const int left = std::atoi(argv[3]), top = std::atoi(argv[4]);
    const bool allow = std::string(argv[5]) == "allow";
    return RunProbe(L"Lumivue thumbnail drops", argv[1], L"de-de", [&]() -> CFrameWnd* {
        auto* window = new CDropProbe(name, allow);
        window->Create(nullptr, L"Drops " + name, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                       CRect(left, top, left + 300, top + 420));
        return window;
    });
}
