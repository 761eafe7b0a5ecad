// The thumbnail index's root area holding 1,000 single-frame 128 x 128
// 8-bit pictures painted into a 1280 x 1024 buffer, beside a QListWidget in
// icon mode showing the same pictures at the same icon and grid sizes
// rendered into a buffer of the same size, in the same run.
#include "areafake.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/qtbackend.h"
#include "thumbsheet/areas/pictorial.h"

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
    // A cell's rectangle and the picture box inside it.
    CRect FirstCell() {
        CPIArea* area = &root;
        while (area->GetType() != kAreaFrame && !area->GetChildren().empty()) {
            CPIArea* next = nullptr;
            for (const auto& child : area->GetChildren())
                if (child->GetType() == kAreaFrame || !child->GetChildren().empty()) next = child.get();
            if (!next) break;
            area = next;
        }
        return area->GetRect();
    }
};

void BM_ThumbIndexPaint(benchmark::State& state) {
    CIndex index;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap buffer;
    buffer.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    dc.SelectObject(&buffer);
    const CRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        dc.FillSolidRect(&all, index.host.colors.GetColor(5));
        index.root.PaintTree(&dc, all);
    }
    if (const char* shots = std::getenv("LV_BENCH_SHOTS")) {
        NUi::CPixels& p = *buffer.GetPixels();
        QImage(reinterpret_cast<uchar*>(p.bits.data()), p.width, p.height, p.stride, QImage::Format_RGB32)
            .save(QString::fromUtf8(shots) + "/ours.png");
    }
    state.counters["thumbnail"] = index.root.GetThumbSize();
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
    state.counters["icon"] = cell.Width() - 2;
    state.SetItemsProcessed(state.iterations() * kImages);
}

BENCHMARK(BM_ThumbIndexPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidgetIconModeRender)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!NUi::InstallQtBackend(nullptr)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    NUi::RemoveQtBackend();
    return 0;
}
