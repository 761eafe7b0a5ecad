// Drawing through CDC beside Qt's painter doing the same work in the same
// run: a 512 x 512 region blitted, and stretched to 768 x 768 (nearest and
// smoothed), out of 2048 x 2048 and 4096 x 4096 sources onto a 1024 x 1024
// surface; and a line of text drawn with transparent and opaque
// background, the same text each time or 5,000 in turn (more than the
// contexts keep measured). The peer keeps one QPainter and, for text, its
// font set, as the best a caller of Qt could do.
#include "platform/ui/dc.h"
#include "qtbench_main.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRegion = 512;
constexpr int kStretched = 768;
constexpr int kTarget = 1024;

// A memory context over a bitmap filled with a pattern, and a QImage over the same pixels.
struct CSurface {
    CDC dc;
    CBitmap bitmap;
    QImage image;
    explicit CSurface(int size) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(size, size, 1, 32, nullptr);
        NUi::CPixels& p = *bitmap.GetPixels();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                p.bits[static_cast<std::size_t>(y) * size + x] =
                    0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13);
        dc.SelectObject(&bitmap);
        image = QImage(reinterpret_cast<uchar*>(p.Data()), size, size, p.stride, QImage::Format_RGB32);
    }
};

// The source's region starts a third of the way in.
int Offset(int size) { return size / 3; }

void BM_CdcBitBlt(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    CSurface source(size), target(kTarget);
    for (auto _ : state) target.dc.BitBlt(0, 0, kRegion, kRegion, &source.dc, Offset(size), Offset(size), SRCCOPY);
    state.SetItemsProcessed(state.iterations() * kRegion * kRegion);
}

void BM_QPainterDrawImage(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    CSurface source(size), target(kTarget);
    QPainter painter(&target.image);
    for (auto _ : state)
        painter.drawImage(QPoint(0, 0), source.image, QRect(Offset(size), Offset(size), kRegion, kRegion));
    state.SetItemsProcessed(state.iterations() * kRegion * kRegion);
}

void CdcStretch(benchmark::State& state, int mode) {
    const int size = static_cast<int>(state.range(0));
    CSurface source(size), target(kTarget);
    target.dc.SetStretchBltMode(mode);
    for (auto _ : state)
        target.dc.StretchBlt(0, 0, kStretched, kStretched, &source.dc, Offset(size), Offset(size), kRegion, kRegion,
                             SRCCOPY);
    state.SetItemsProcessed(state.iterations() * kStretched * kStretched);
}

void QPainterStretch(benchmark::State& state, bool smooth) {
    const int size = static_cast<int>(state.range(0));
    CSurface source(size), target(kTarget);
    QPainter painter(&target.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    for (auto _ : state)
        painter.drawImage(QRectF(0, 0, kStretched, kStretched), source.image,
                          QRectF(Offset(size), Offset(size), kRegion, kRegion));
    state.SetItemsProcessed(state.iterations() * kStretched * kStretched);
}

void BM_CdcStretchBltColorOnColor(benchmark::State& state) { CdcStretch(state, COLORONCOLOR); }
void BM_QPainterDrawImageScaled(benchmark::State& state) { QPainterStretch(state, false); }
void BM_CdcStretchBltHalftone(benchmark::State& state) { CdcStretch(state, HALFTONE); }
void BM_QPainterDrawImageScaledSmooth(benchmark::State& state) { QPainterStretch(state, true); }

const wchar_t kText[] = L"W 400 L 40  Im 12/240  1.25:1";

// The texts a run draws in turn: the same one, or as many different ones.
std::vector<CString> Texts(int count) {
    std::vector<CString> texts;
    for (int i = 0; i < count; ++i) texts.push_back(count == 1 ? CString(kText) : CString(kText) + L" #" + std::to_wstring(i).c_str());
    return texts;
}

// Args: the background mode (TRANSPARENT or OPAQUE), the number of texts.
void BM_CdcTextOut(benchmark::State& state) {
    CSurface target(256);
    target.dc.SetBkMode(static_cast<int>(state.range(0)));
    target.dc.SetBkColor(RGB(0, 0, 96));
    target.dc.SetTextColor(RGB(255, 255, 0));
    const std::vector<CString> texts = Texts(static_cast<int>(state.range(1)));
    std::size_t next = 0;
    for (auto _ : state) {
        target.dc.TextOut(4, 4, texts[next]);
        if (++next == texts.size()) next = 0;
    }
}

// Opaque: Qt's own opaque background mode, which fills the text's cell.
void BM_QPainterDrawText(benchmark::State& state) {
    CSurface target(256);
    QPainter painter(&target.image);
    const QFont font = [] {
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPixelSize(11);
        f.setStyleHint(QFont::SansSerif);
        return f;
    }();
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 0));
    if (state.range(0) == OPAQUE) {
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColor(96, 0, 0));
    }
    const int ascent = QFontMetrics(font).ascent();
    std::vector<QString> texts;
    for (const CString& text : Texts(static_cast<int>(state.range(1)))) texts.push_back(QString::fromWCharArray(text.GetString()));
    std::size_t next = 0;
    for (auto _ : state) {
        painter.drawText(4, 4 + ascent, texts[next]);
        if (++next == texts.size()) next = 0;
    }
}

BENCHMARK(BM_CdcBitBlt)->Arg(2048)->Arg(4096);
BENCHMARK(BM_QPainterDrawImage)->Arg(2048)->Arg(4096);
BENCHMARK(BM_CdcStretchBltColorOnColor)->Arg(2048)->Arg(4096);
BENCHMARK(BM_QPainterDrawImageScaled)->Arg(2048)->Arg(4096);
BENCHMARK(BM_CdcStretchBltHalftone)->Arg(2048)->Arg(4096);
BENCHMARK(BM_QPainterDrawImageScaledSmooth)->Arg(2048)->Arg(4096);
BENCHMARK(BM_CdcTextOut)->ArgsProduct({{TRANSPARENT, OPAQUE}, {1, 5000}});
BENCHMARK(BM_QPainterDrawText)->ArgsProduct({{TRANSPARENT, OPAQUE}, {1, 5000}});

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return NBench::RunWithQtBackend(argc, argv, nullptr, "no Qt platform");
}
