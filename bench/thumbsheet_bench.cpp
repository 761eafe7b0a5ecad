// The thumbnail index control holding 1,000 single-frame 128 x 128 8-bit
// pictures, which it asked for and its host handed over, painting itself
// into a 1280 x 1024 memory context, beside a QListWidget in icon mode
// showing the same pictures at the same icon and grid sizes rendered into a
// buffer of the same size, in the same run.
#include "areafake.h"
#include "controlhost.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "qtbench_main.h"
#include "platform/ui/wnd.h"
#include "thumbsheet/areas/pictorial.h"
#include "thumbsheet/control/thumbctrl.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 1000;
constexpr int kSide = 128;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// Picture i: a packed 8-bit DIB with a grey table of 256 entries and a
// pattern of its own.
std::vector<BYTE> Dib(int i) {
    std::vector<BYTE> v(40 + 4 * 256 + kSide * kSide);
    const auto put = [&](int at, std::uint32_t x) {
        for (int b = 0; b < 4; ++b) v[static_cast<std::size_t>(at + b)] = static_cast<BYTE>(x >> (8 * b));
    };
    put(0, 40), put(4, kSide), put(8, kSide), put(32, 256);
    v[12] = 1, v[14] = 8;
    for (int c = 0; c < 256; ++c) v[40 + 4 * c] = v[41 + 4 * c] = v[42 + 4 * c] = static_cast<BYTE>(c);
    BYTE* pixels = v.data() + 40 + 4 * 256;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) pixels[y * kSide + x] = static_cast<BYTE>(x * 2 + y + i * 7);
    return v;
}

QImage QtPicture(const std::vector<BYTE>& dib) {
    QImage image(kSide, kSide, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int c = 0; c < 256; ++c) table.push_back(qRgb(c, c, c));
    image.setColorTable(table);
    const BYTE* pixels = dib.data() + 40 + 4 * 256;
    for (int y = 0; y < kSide; ++y) // bottom-up rows
        std::memcpy(image.scanLine(kSide - 1 - y), pixels + y * kSide, kSide);
    return image;
}

// The index: one study of one series of the pictures, laid out for the buffer.
struct CIndex {
    CFakeHost host;
    CPIPictorial root{&host};
    CIndex() {
        root.AddStudy(L"st", L"Study");
        root.AddSeries(L"st", L"se", L"Series");
        CString uids;
        for (int i = 0; i < kImages; ++i) uids += (i ? L"\\" : L"") + CString::FromUtf8(std::to_string(i));
        root.AddImages(L"se", uids, 1, L"", L"");
        for (int i = 0; i < kImages; ++i)
            if (!root.SetThumbnail(CString::FromUtf8(std::to_string(i)), 0, std::make_unique<std::vector<BYTE>>(Dib(i)),
                                   0))
                std::abort();
        root.Rebuild();
        root.Resize(kWidth, kHeight);
    }
    CRect FirstCell();
};

// The rectangle of the first frame's cell under the root.
CRect FirstCell(CPIArea* root) {
    CPIArea* area = root;
    while (area->GetType() != kAreaFrame && !area->GetChildren().empty()) {
        CPIArea* next = nullptr;
        for (const auto& child : area->GetChildren())
            if (child->GetType() == kAreaFrame || !child->GetChildren().empty()) next = child.get();
        if (!next) break;
        area = next;
    }
    return area->GetRect();
}

CRect CIndex::FirstCell() { return ::FirstCell(&root); }

// The drawing entry every control overrides is protected, as containers
// reach it through a paint; naming it through a class of the base lets the
// benchmark time that entry alone on the real control.
struct CDrawEntry : COleControl {
    static constexpr auto kOnDraw = &CDrawEntry::OnDraw;
};

// The control in place in a window of the buffer's size, filled through its
// dispatch members with one study of one series of the pictures, each
// handed over by the host when the control asks for it.
class CControl {
public:
    CThumbSheetCtrl* ctrl = nullptr;
    int requests = 0;

    CControl() {
        m_parent.CreateEx(0, WC_WND, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        ctrl = new CThumbSheetCtrl;
        m_d = ctrl;
        CComPtr<IConnectionPointContainer> points;
        if (FAILED(m_d->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) ||
            FAILED(points->FindConnectionPoint(kThumbSheetEvents, &m_point)))
            std::abort();
        CComPtr<NPIHost::CSink> sink(new NPIHost::CSink);
        sink->answer = [this](const NPIHost::SEvent& e) { Answer(e); };
        if (FAILED(m_point->Advise(sink, &m_cookie))) std::abort();
        if (FAILED(m_d->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_place)))) std::abort();
        const CRect all(0, 0, kWidth, kHeight);
        if (FAILED(m_place->InPlaceActivate(m_parent.m_hWnd, &all))) std::abort();

        using NPIHost::Call;
        Call(m_d, kDispAddStudy, {CComVariant(L"st"), CComVariant(L"Study")});
        Call(m_d, kDispAddSeries, {CComVariant(L"st"), CComVariant(L"se"), CComVariant(L"Series")});
        std::wstring uids;
        for (int i = 0; i < kImages; ++i) uids += (i ? L"\\" : L"") + std::to_wstring(i);
        Call(m_d, kDispAddImages,
             {CComVariant(L"se"), CComVariant(uids.c_str()), NPIHost::Long(1), CComVariant(L""), CComVariant(L"")});
        Call(m_d, kDispUpdate);
    }
    ~CControl() {
        m_point->Unadvise(m_cookie);
        m_point.Release();
        m_place->InPlaceDeactivate();
        m_place.Release();
        m_d.Release();
        m_parent.DestroyWindow();
    }
    void Draw(CDC* dc, const CRect& bounds) {
        (static_cast<COleControl*>(ctrl)->*CDrawEntry::kOnDraw)(dc, bounds, bounds);
    }

private:
    // Picture i for the image named i, at the size it has whatever was asked.
    void Answer(const NPIHost::SEvent& e) {
        if (e.id != kEventRequestThumbnail) return;
        ++requests;
        const std::string image = e.args[0].substr(e.args[0].rfind(';') + 1);
        const CComVariant taken =
            NPIHost::Call(m_d, kDispSetThumbnail,
                          {CComVariant(CString::FromUtf8(image).GetString()), NPIHost::Long(std::stoi(e.args[1])),
                           NPIHost::Array(Dib(std::stoi(image))), NPIHost::Long(0)});
        if (NPIHost::Show(taken) != "true") std::abort();
    }

    CWnd m_parent;
    CComPtr<IDispatch> m_d;
    CComPtr<IConnectionPoint> m_point;
    CComPtr<IOleInPlaceObject> m_place;
    DWORD m_cookie = 0;
};

void BM_ThumbSheetCtrlDraw(benchmark::State& state) {
    CControl control;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap buffer;
    buffer.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    dc.SelectObject(&buffer);
    const CRect all(0, 0, kWidth, kHeight);
    // The first paint asks for the shown pictures; the host answers at once.
    control.Draw(&dc, all);
    const int asked = control.requests;
    for (auto _ : state) control.Draw(&dc, all);
    if (control.requests != asked) state.SkipWithError("pictures were asked for again while painting");
    if (const char* shots = std::getenv("LV_BENCH_SHOTS")) {
        NUi::CPixels& p = *buffer.GetPixels();
        QImage(reinterpret_cast<uchar*>(p.Data()), p.width, p.height, p.stride, QImage::Format_RGB32)
            .save(QString::fromUtf8(shots) + "/ours.png");
    }
    const CRect cell = FirstCell(control.ctrl->GetRoot());
    state.counters["cell"] = cell.Width();
    state.counters["asked"] = asked;
    state.counters["thumbnail"] = control.ctrl->GetRoot()->GetThumbSize();
    state.SetItemsProcessed(state.iterations() * kImages);
}

void BM_QListWidgetIconModeRender(benchmark::State& state) {
    CIndex index; // for the sizes only
    const CRect cell = index.FirstCell();
    QListWidget list;
    list.setViewMode(QListView::IconMode);
    list.setUniformItemSizes(true);
    list.setIconSize(QSize(cell.Width() - 2, cell.Height() - 2));
    list.setGridSize(QSize(cell.Width(), cell.Height()));
    list.setMovement(QListView::Static);
    list.setResizeMode(QListView::Adjust);
    for (int i = 0; i < kImages; ++i)
        new QListWidgetItem(QIcon(QPixmap::fromImage(QtPicture(Dib(i)))), QString(), &list);
    list.resize(kWidth, kHeight);
    list.show();
    QApplication::processEvents();
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) list.render(&target);
    if (const char* shots = std::getenv("LV_BENCH_SHOTS")) target.save(QString::fromUtf8(shots) + "/qt.png");
    state.counters["cell"] = cell.Width();
    state.counters["icon"] = cell.Width() - 2;
    state.SetItemsProcessed(state.iterations() * kImages);
}

BENCHMARK(BM_ThumbSheetCtrlDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidgetIconModeRender)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return NBench::RunWithQtBackend(argc, argv, nullptr, "no Qt platform");
}
